#pragma once

#include <string>

// Where the desktop's network actions go and whom they trust. The program keeps the defaults: the
// product's feed over https and the system's trusted certificates alone; nothing here comes from the
// environment or a file. Tests point them at their servers on loopback with their own authority.
struct TNetworkSettings {
    // The latest-version feed of the update check.
    std::string sUpdateFeedAddress;
    // A file of certificate authorities trusted in place of the system's by the update check and the test
    // mail; empty for the system's.
    std::string sTrustedCAFile;
};

TNetworkSettings& NetworkSettings();
// Back to the defaults.
void ResetNetworkSettings();
