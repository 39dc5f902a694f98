#pragma once

#include <string>

// The desktop application's folders. Each routine reports a folder it cannot make through the notifier
// and returns false; the start then fails.

// From the executable in Contents/MacOS of the application bundle: sAppBundlePath (no trailing "/"),
// sAppLibraryPath, sAppResourcesPath (both ending in "/") and sAppName; the library folder and the
// resources' "Help/" folder are created when missing.
bool initialiseBundlePaths(const std::string& sExecutable);
// The per-user support and log folders named after sAppName below sHomePath (created when missing), and
// the system's support folder.
bool createApplicationPaths();
