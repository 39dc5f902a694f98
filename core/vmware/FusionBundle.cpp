/*
 * Finds VMware Fusion's bundle: the path of the running process with Fusion's bundle identifier
 * when one is found, else the default application path below the system root.
 */
#include "vmware/FusionBundle.h"

#include "platform/ProcessList.h"
#include "platform/SystemRoot.h"

std::string DefaultFusionBundlePath() {
    return TSystemRoot::Path("/Applications/VMware Fusion.app");
}

std::string ListRunningFusionbundleURLpath() {
    return findProcessforBundleID(cFusionBundleIdentifier).bundleURLpath;
}

std::string CurrentFusionBundlePath() {
    const std::string running = ListRunningFusionbundleURLpath();
    return running.empty() ? DefaultFusionBundlePath() : running;
}
