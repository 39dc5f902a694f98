#include "desktop/services/NetworkSettings.h"

#include "desktop/services/ProductSite.h"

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
