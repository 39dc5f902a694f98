#pragma once

#include <string>

// Where VMware Fusion is: the bundle of the running application, else its default place.

constexpr const char* cFusionBundleIdentifier = "com.vmware.fusion";

// "/Applications/VMware Fusion.app" below the system root.
std::string DefaultFusionBundlePath();
// The bundle of the running VMware Fusion; empty when none runs.
std::string ListRunningFusionbundleURLpath();
std::string CurrentFusionBundlePath();
