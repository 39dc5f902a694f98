#pragma once

#include <string>

// Runs "createSupportBundle.sh" of the bundle's library folder without arguments, waits for it, and gives
// the message for the user: where the bundle was made, that the script printed nothing, or that there is
// no script. The script's exit status is not used.
std::string CreateSupportBundle();

inline const std::string cSupportBundleScriptMissing =
    "Unable to create a support bundle as the support bundle script was not found.";
inline const std::string cSupportBundleNoOutput =
    "Support bundle script found, but it did not output anything.";
