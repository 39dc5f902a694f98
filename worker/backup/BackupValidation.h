#pragma once

#include "vmware/vmxStorage.h"

#include <string>

// Whether a machine may be backed up at all, with the reasons for a refusal as the job records them.

// The reasons, appended in this order without a separator.
inline constexpr const char* cAutoProtectReason = "VM has auto protect snapshots enabled, unable to backup.";
inline constexpr const char* cRawDiskReason = "VM is a boot camp partition, unable to backup.";
inline constexpr const char* cNonLocalDiskReason =
    "VM has a disk outside of the current bundle, unable to backup.";
inline constexpr const char* cRunningStateUnknownReason =
    "VM appears to be running but vmrun cannot tell, unable to backup without a snapshot.";
inline constexpr const char* cRunningAfterAllReason =
    "VM was found shut down but is running now, unable to backup without a snapshot.";

// A present device of type bdtRawDisk on a present adapter (a disk partition of the host).
bool HasRawDisk(const TDiskSystem& diskSystem);
// A present virtual disk on a present adapter whose file lies in another folder than sVmx, however either
// path is spelled (util/SameFile.h); a bare file name lies in the bundle, a relative folder is another, and
// so is a folder that cannot be told from the bundle's: the backup copies the bundle alone, so a disk it
// cannot place there would be missing from a backup that claims the whole machine.
bool HasNonLocalDisk(const std::string& sVmx, const TDiskSystem& diskSystem);

// True when the machine shows signs of running (a lock in its bundle folder) and vmrun, missing or not
// answering, cannot say whether it runs: then its files may only be copied from a snapshot, which cannot
// be taken. Logs why.
bool IsRunningStateUnknown(const std::string& sVmx);

// Asked just before a machine found shut down is copied without a snapshot: the reason it may not be
// (vmrun cannot tell, or it lists the machine after all, as when the first list failed or the machine
// was started since), or empty when it may.
std::string ShutdownCopyRefusal(const std::string& sVmx);

// True when the machine may be backed up; otherwise appends the reasons to sReasons. A machine whose .vmx
// is missing or unreadable has no disks and is accepted here.
bool ValidateBackupJob(const std::string& sVmx, std::string& sReasons);
