#pragma once

#include <string>
#include <vector>

// One running application of the user. A program whose executable lies in the folder Contents/MacOS of
// a bundle-shaped folder belongs to that bundle and takes its identifier from the bundle's Info.plist.
struct TProcess {
    int processIdentifier = 0;
    // "HH:mm:ss yyyy/MM/dd" in local time; empty when the system gives none.
    std::string launchDate;
    std::string localizedName;
    std::string executableURLpath;
    std::string bundleIdentifier;
    std::string bundleURLpath;
    // "I386", "PPC", "X86_64" or "PPC64"; empty for any other processor.
    std::string executableArchitecture;

    void Clear() { *this = TProcess(); }
};

using TProcessList = std::vector<TProcess>;

// The running programs whose executable the user may see, in order of their process numbers.
TProcessList ListRunningApps();
// The last running application whose bundle identifier matches sBundleID without regard to case (the
// identifier trimmed); an empty record when none does.
TProcess findProcessforBundleID(const std::string& sBundleID);
