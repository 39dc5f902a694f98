#pragma once

#include "db/AppDBBackupTargets.h"
#include "system/DiskFree.h"
#include "system/MountRecord.h"

#include <string>
#include <vector>

// One entry of the targets window's list: the name shown and the full mount point it stands for.
struct TVolumeItem {
    std::string sText;
    std::string sMountPoint;
};

using TVolumeItems = std::vector<TVolumeItem>;

// A volume that can hold backups as the df tool reports it: a size or free space, not a device file
// system or a VMware shared folder, not the start-up disk "/" or "/private/var/vm".
bool IsValidDiskItem(const TDiskFreeItem& item);
// A real file system (a source under /dev/, or a network file system by its mount line) that is none of
// the system's own: "/boot", "/boot/efi", "/proc", "/sys", "/dev", "/run" and what lies below them, but
// for "/run/media".
bool IsRealUserVolume(const TDiskFreeItem& item, const TMountList& mounts);
// "/Volumes/NAME", "/media/USER/NAME", "/run/media/USER/NAME" and "/mnt/NAME" as NAME; any other mount
// point as it is. Blanks at either end are dropped.
std::string VolumeDisplayName(const std::string& sMountPoint);

// The mounted volumes that can hold backups, in the order of the df tool.
TVolumeItems ListMountedVolumes(const TDiskFreeData& diskFree, const TMountData& mountData);
// The backup targets that are not mounted, in the targets' order, each named with " (ejected)".
TVolumeItems ListEjectedTargets(const TTarget& targets, const TMountData& mountData);
