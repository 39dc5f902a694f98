#pragma once

#include <string>

// Where the desktop's network actions go and whom they trust. The program keeps the defaults: the
// product's feed over https and the system's trusted certificates alone; nothing here comes from the
// environment or a file. Only a build for the tests lets them point the settings at their servers on
// loopback with their own authority.
struct TNetworkSettings {
    // The latest-version feed of the update check.
    std::string sUpdateFeedAddress;
    // A file of certificate authorities trusted in place of the system's by the update check and the test
    // mail; empty for the system's.
    std::string sTrustedCAFile;
};

const TNetworkSettings& NetworkSettings();
#ifdef TOLVANE_TEST_HOOKS
TNetworkSettings& NetworkSettingsForTests();
// Back to the defaults.
void ResetNetworkSettings();
#endif
