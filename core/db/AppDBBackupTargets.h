#pragma once

#include "system/MountRecord.h"

#include <string>
#include <vector>

// The mount points of the backup targets, in the order they were added.
using TTarget = std::vector<std::string>;

// The backup targets: one BackupTargets row per chosen volume, found by its mount point (exact text).
namespace TAppDB {

TTarget readBackupTargets();
bool hasBackupTargets();
// The stored record of the target; with none stored, empty texts with bLocal and bReadOnly true.
TMountRecord MountRecordForMountPoint(const std::string& sFindMountPoint);
// Stores the target, or updates its details when its mount point is stored already. The first target
// becomes the default target.
void addBackupTarget(const TMountRecord& mntItem);
// Deletes the target's row; the default target is left as it is.
void removeBackupTarget(const TMountRecord& mntItem);

} // namespace TAppDB
