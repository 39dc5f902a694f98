#pragma once

#include "testbed/Sandbox.h"

#include <string>
#include <vector>

// The installation that the desktop application's pictures show: sample machines of several guest systems
// in the user's inventory (with notes), the fake VMware Fusion, the worker's service unit, and whatever the
// windows list. Its contents are fixed, so two runs give the same pictures.
struct TDesktopDemo {
    std::vector<std::string> vmxPaths;
};

TDesktopDemo BuildDesktopDemo(const TSandbox& sandbox);
