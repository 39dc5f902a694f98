/*
 * Holds one process-wide settings value, created with the defaults on first use; a build with the
 * test hooks can change it and reset it.
 */
#include "desktop/services/NetworkSettings.h"

#include "desktop/services/ProductSite.h"

namespace {

TNetworkSettings Defaults() {
    return {ProductUpdateFeed(), ""};
}

TNetworkSettings& Settings() {
    static TNetworkSettings settings = Defaults();
    return settings;
}

} // namespace

const TNetworkSettings& NetworkSettings() {
    return Settings();
}

#ifdef TOLVANE_TEST_HOOKS
TNetworkSettings& NetworkSettingsForTests() {
    return Settings();
}

void ResetNetworkSettings() {
    Settings() = Defaults();
}
#endif
