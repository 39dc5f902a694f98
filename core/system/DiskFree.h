#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One volume as the df tool reports it; sizes in 512-byte blocks, the inode counts 0 as read here.
struct TDiskFreeItem {
    std::string NodeName;
    uint64_t Size = 0;
    uint64_t Used = 0;
    uint64_t Available = 0;
    uint64_t iNodeUsed = 0;
    uint64_t iNodeFree = 0;
    std::string mountPoint;
};

using TDiskFreeList = std::vector<TDiskFreeItem>;

struct TDiskFreeData {
    bool bReadSuccess = false;
    TDiskFreeList mounts;
};

// The size and free space of the mounted volumes, as the df tool reports them.
namespace TDiskFree {

// Runs "df -P" (sDfPath); a missing tool is reported in a message and gives an empty result.
TDiskFreeData Read();
// The volumes of df -P output. Sizes are converted to 512-byte blocks from the block size that the
// header names ("1024-blocks"); a header without six columns is reported in a message.
TDiskFreeData ParseDiskFreeOutput(const std::string& sOutput);
// The last item whose mount point equals sMount exactly; an empty item when none or sMount is empty.
TDiskFreeItem ItemForMountPoint(const std::string& sMount, const TDiskFreeList& mounts);
// A size in 512-byte blocks as kB, MB, GB or TB with at most one digit after the point.
std::string humanReadableDiskSize(uint64_t Size);

} // namespace TDiskFree
