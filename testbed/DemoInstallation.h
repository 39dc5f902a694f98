#pragma once

#include "testbed/Sandbox.h"

#include <string>

// The built-in demo's installation, as a user would have it after setting Tolvane up: a shut-down and a
// running sample machine registered with the fake VMware Fusion and listed as backup jobs, the worker's
// service unit, and a backup disk that the stand-in mount and df tools show mounted and that is the backup
// target and the default target. Leaves this process pointed at those stand-ins and the database closed.
struct TDemoInstallation {
    std::string sOfficeName; // the shut-down machine
    std::string sOfficeVmx;
    std::string sWebName; // the running machine
    std::string sWebVmx;
    std::string sVolume;      // the backup disk's mount point
    std::string sVolumeTools; // the folder of the stand-in mount and df (UseFakeVolumeTools)
};

TDemoInstallation BuildDemoInstallation(const TSandbox& sandbox);
