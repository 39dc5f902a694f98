/*
 * Decides whether a machine may be backed up. ValidateBackupJob reads the .vmx hardware and
 * refuses a machine with auto protect, a raw disk, a disk outside its bundle folder, or a lock
 * that vmrun cannot confirm or deny. ShutdownCopyRefusal repeats the running check just before a
 * copy made without a snapshot. Both disk checks look only at present devices on present adapters.
 */
#include "worker/backup/BackupValidation.h"

#include "worker/backup/VmBundleFiles.h"
#include "worker/vmrun/VmrunCommands.h"

#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/SameFile.h"
#include "vmware/vmxReader.h"

namespace {

// Whether a present device of that type on a present adapter satisfies the test.
template <typename TTest>
bool AnyPresentDevice(const TDiskSystem& diskSystem, TBlockDeviceType type, TTest test) {
    for (const TStorageAdapter& adapter : diskSystem) {
        if (!adapter.present)
            continue;
        for (const TBlockDevice& device : adapter.Device)
            if (device.present && device.deviceType == type && test(device))
                return true;
    }
    return false;
}

} // namespace

bool HasRawDisk(const TDiskSystem& diskSystem) {
    return AnyPresentDevice(diskSystem, bdtRawDisk, [](const TBlockDevice&) { return true; });
}

bool HasNonLocalDisk(const std::string& sVmx, const TDiskSystem& diskSystem) {
    const std::string vmFolder = ExtractFilePath(sVmx);
    return AnyPresentDevice(diskSystem, bdtDisk, [&](const TBlockDevice& device) {
        const std::string diskFolder = ExtractFilePath(device.fileName);
        // A bare file name gives an empty folder, so its disk counts as inside the bundle. Any
        // folder not proven to be the bundle's own counts as outside.
        return !diskFolder.empty() && IsSameFile(diskFolder, vmFolder) != TSameFile::sfSame;
    });
}

bool IsRunningStateUnknown(const std::string& sVmx) {
    const std::string lock = FindMachineLock(sVmx);
    // With no lock there is no sign of running, and a usable list answer means vmrun can tell;
    // either way the state is known.
    if (lock.empty() || IsRunningListAnswer(ListRunningVirtualMachines()))
        return false;
    WriteSysLogLine("VM shows signs of running (" + lock +
                    ") but vmrun cannot list the running VMs: " + sVmx);
    return true;
}

std::string ShutdownCopyRefusal(const std::string& sVmx) {
    if (IsRunningStateUnknown(sVmx))
        return cRunningStateUnknownReason;
    // CheckVmIsRunning is asked only when a lock shows signs of running.
    if (!FindMachineLock(sVmx).empty() && CheckVmIsRunning(sVmx))
        return cRunningAfterAllReason;
    return {};
}

bool ValidateBackupJob(const std::string& sVmx, std::string& sReasons) {
    bool autoProtect = false;
    bool rawDisk = false;
    bool nonLocalDisk = false;
    if (FileExists(sVmx)) {
        const TvmxHardwareData vm = TvmxHardware::Read(sVmx);
        autoProtect = vm.autoProtect;
        rawDisk = HasRawDisk(vm.diskSystem);
        nonLocalDisk = HasNonLocalDisk(sVmx, vm.diskSystem);
    }
    // Every check runs before any reason is appended, so sReasons collects all of them in a fixed
    // order.
    const bool runningStateUnknown = IsRunningStateUnknown(sVmx);
    if (autoProtect)
        sReasons += cAutoProtectReason;
    if (rawDisk)
        sReasons += cRawDiskReason;
    if (nonLocalDisk)
        sReasons += cNonLocalDiskReason;
    if (runningStateUnknown)
        sReasons += cRunningStateUnknownReason;
    return !autoProtect && !rawDisk && !nonLocalDisk && !runningStateUnknown;
}
