#pragma once

#include "system/DiskFree.h"
#include "system/MountRecord.h"

#include <cstdint>
#include <string>

// What the targets window shows of the selected volume: the label texts and the two numbers of the usage
// bar (in 512-byte blocks). As made, the design texts and an empty bar.
struct TVolumeDetails {
    std::string sCapacity = "Capacity:";
    std::string sTotalSize = "0 Bytes";
    std::string sAvailable = "Available:";
    std::string sUsed = "Used:";
    std::string sFileSystem = "File System:";
    std::string sNode = "Node: ";
    uint64_t Size = 100;
    uint64_t Available = 100;
};

// The volume as df and mount report it; a volume that df does not list is shown as unmounted, with an
// empty bar and the device stored with the target.
TVolumeDetails DescribeVolume(const std::string& sMountPoint, const TDiskFreeList& diskFree,
                              const TMountList& mounts, const TMountRecord& storedTarget);

// The share of the bar's width that the used space fills, 0 to 1. Both numbers are first brought below
// 1,000,000 by whole divisions by 1024; a size of 0 fills the bar.
double UsedShareOfBar(uint64_t Size, uint64_t Available);
