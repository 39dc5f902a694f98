#pragma once

#include <string>

// Where the tools and VMware Fusion's vmrun are, for the environment file. A tool that is not at its fixed
// place is reported through the notifier and gets an empty path; the program goes on without it.

// sFixedPath when a file is there, else empty after the notice "File <path> does not exist.".
std::string ToolCmdPath(const std::string& sFixedPath);
// VMware Fusion's vmrun inside the bundle, with a longer notice when it is missing.
std::string vmRunCmdPath(const std::string& sFusionBundle);
// Where vmrun lies inside a VMware Fusion bundle.
std::string VmrunPathInBundle(const std::string& sFusionBundle);
