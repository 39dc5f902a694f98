/*
 * Holds one process-wide network settings object, built on first use from the defaults (the
 * product update feed and an empty string). ResetNetworkSettings restores those defaults.
 */
#include "desktop/app/NetworkSettings.h"

#include "desktop/app/ProductSite.h"

namespace {

TNetworkSettings Defaults() {
    return {ProductUpdateFeed(), ""};
}

} // namespace

TNetworkSettings& NetworkSettings() {
    static TNetworkSettings settings = Defaults();
    return settings;
}

void ResetNetworkSettings() {
    NetworkSettings() = Defaults();
}
