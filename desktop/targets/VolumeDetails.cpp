/*
 * Turns the df and mount readings of one volume into the label texts and bar numbers the targets
 * window shows, and works out how much of the bar the used space fills.
 */
#include "desktop/targets/VolumeDetails.h"

#include "system/Mount.h"

#include <algorithm>

TVolumeDetails DescribeVolume(const std::string& sMountPoint, const TDiskFreeList& diskFree,
                              const TMountList& mounts, const TMountRecord& storedTarget) {
    TVolumeDetails details;
    const TDiskFreeItem volume = TDiskFree::ItemForMountPoint(sMountPoint, diskFree);
    // Not in the df reading: the size labels keep their design texts, and Size and Available stay
    // 100 each, which UsedShareOfBar turns into an empty bar.
    if (volume.mountPoint.empty()) {
        details.sFileSystem = "File System: unmounted";
        details.sNode = "Node: " + storedTarget.NodeName;
        return details;
    }
    // Used space is 0 when Available exceeds Size, rather than a wrapped-around huge number.
    const uint64_t used = volume.Size > volume.Available ? volume.Size - volume.Available : 0;
    details.sCapacity = "Capacity: " + TDiskFree::humanReadableDiskSize(volume.Size);
    details.sTotalSize = TDiskFree::humanReadableDiskSize(volume.Size);
    details.sAvailable = "Available: " + TDiskFree::humanReadableDiskSize(volume.Available);
    details.sUsed = "Used: " + TDiskFree::humanReadableDiskSize(used);
    const TMountRecord mount = TMount::ItemForMountPoint(sMountPoint, mounts);
    if (!mount.mountPoint.empty()) {
        details.sFileSystem = "File System: " + TMount::FileSystemTypeToString(mount.fileSystem) + ", " +
                              (mount.bReadOnly ? "Read-Only" : "Writable");
        details.sNode = "Node: " + mount.NodeName;
    }
    details.Size = volume.Size;
    details.Available = volume.Available;
    return details;
}

double UsedShareOfBar(uint64_t Size, uint64_t Available) {
    // For example, Size 3,000,000 and Available 1,500,000 become 2929 and 1464 after one division,
    // giving a share of 1 - 1464/2929, about 0.5002.
    while (Size > 1'000'000) {
        Size /= 1024;
        Available /= 1024;
    }
    const double ratio = Size == 0 ? 0.0 : static_cast<double>(Available) / static_cast<double>(Size);
    return std::clamp(1.0 - ratio, 0.0, 1.0);
}
