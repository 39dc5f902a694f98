/*
 * Exercises the checks made before a virtual machine is backed up: HasNonLocalDisk and HasRawDisk
 * on hand-built disk systems, then ValidateBackupJob and IsRunningStateUnknown on sample machines
 * written into the fixture's temporary folder. ValidateBackupJob returns true only when it adds no
 * reason, and it appends each reason to the caller's string in a fixed order. The running-state
 * checks look at lock entries beside the machine's files and ask vmrun through the global
 * sVmrunPath, which each case sets before validating; failures are also read back from SysLog.
 */
#include "testbed/SampleMachine.h"
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "worker/backup/BackupValidation.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Builds one block device; bPresent false gives an entry that is in the configuration but switched
// off.
TBlockDevice Device(TBlockDeviceType type, const std::string& sFileName, bool bPresent = true) {
    TBlockDevice d;
    d.present = bPresent;
    d.deviceType = type;
    d.fileName = sFileName;
    return d;
}

// Returns two adapters: the first is default-built, and the second is a SCSI adapter holding a
// CD-ROM image and then the device under test. That device is therefore the last entry of the last
// adapter, which the failure messages print. The CD-ROM image lies outside every bundle, and the
// cases expecting false show that it is not counted.
TDiskSystem OneAdapter(const TBlockDevice& device, bool bAdapterPresent = true) {
    TStorageAdapter adapter;
    adapter.present = bAdapterPresent;
    adapter.adapterType = atSCSI;
    adapter.Device = {Device(bdtCdrom, "/isos/installer.iso"), device};
    return {TStorageAdapter(), adapter};
}

// A relative name is taken against the .vmx's folder, so "Win 10.vmdk" is local but "disks/Win
// 10.vmdk" is not: only the bundle folder itself counts. Switched-off devices or adapters,
// CD-ROMs, raw disks, an empty name and an empty disk system all give false.
TEST(DiskCheckTest, DiskOutsideTheBundle) {
    const std::string vmx = "/vms/Win 10.vmwarevm/Win 10.vmx";
    const struct {
        TDiskSystem disks;
        bool nonLocal;
    } cases[] = {
        {OneAdapter(Device(bdtDisk, "Win 10.vmdk")), false},
        {OneAdapter(Device(bdtDisk, "/vms/Win 10.vmwarevm/Win 10.vmdk")), false},
        {OneAdapter(Device(bdtDisk, "../Other.vmwarevm/Other.vmdk")), true},
        {OneAdapter(Device(bdtDisk, "/Volumes/Data/Win 10.vmdk")), true},
        {OneAdapter(Device(bdtDisk, "/vms/win 10.vmwarevm/Win 10.vmdk")), true},
        {OneAdapter(Device(bdtDisk, "disks/Win 10.vmdk")), true},
        {OneAdapter(Device(bdtDisk, "/Volumes/Data/Win 10.vmdk", false)), false},
        {OneAdapter(Device(bdtDisk, "/Volumes/Data/Win 10.vmdk"), false), false},
        {OneAdapter(Device(bdtCdrom, "/Volumes/Data/cd.iso")), false},
        {OneAdapter(Device(bdtRawDisk, "/Volumes/Data/raw.vmdk")), false},
        {OneAdapter(Device(bdtDisk, "")), false},
        {{}, false},
    };
    // On failure, names the tested device's file, or "none" for the empty disk system.
    for (const auto& c : cases)
        EXPECT_EQ(HasNonLocalDisk(vmx, c.disks), c.nonLocal)
            << (c.disks.empty() ? "none" : c.disks.back().Device.back().fileName);
}

// A disk named by an absolute path lies in the bundle when its folder is the bundle's folder, however
// either path is spelled; a folder in other letters is another folder, and so is one that cannot be looked
// at (here through a step that is not there), as it cannot be told from another.
TEST(DiskCheckTest, DiskInTheBundleWhateverTheSpelling) {
    TTempDir dir;
    const std::string vmx = StandardSampleMachine("Win 10").Write(dir.File("Virtual Machines"));
    // "VMs" is a directory link to "Virtual Machines", which gives a second spelling of the same
    // bundle folder.
    fs::create_directory_symlink(dir.File("Virtual Machines"), dir.File("VMs"));
    const std::string linked = dir.File("VMs/Win 10.vmwarevm/Win 10.vmx");
    const std::string disk = dir.File("Virtual Machines/Win 10.vmwarevm/Win 10.vmdk");
    const struct {
        std::string vmx;
        std::string disk;
        bool nonLocal;
    } cases[] = {
        {linked, disk, false},
        {vmx, dir.File("VMs/Win 10.vmwarevm/Win 10.vmdk"), false},
        {vmx, dir.File("Virtual Machines//Win 10.vmwarevm/../Win 10.vmwarevm/Win 10.vmdk"), false},
        {linked, dir.File("Virtual Machines/win 10.vmwarevm/Win 10.vmdk"), true},
        {linked, dir.File("Virtual Machines/Win 10.vmdk"), true},
        {vmx, dir.File("Virtual Machines/Missing/../Win 10.vmwarevm/Win 10.vmdk"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasNonLocalDisk(c.vmx, OneAdapter(Device(bdtDisk, c.disk))), c.nonLocal)
            << c.vmx << " | " << c.disk;
}

// A raw disk counts only if both it and its adapter are present; a plain disk or an empty disk
// system gives false.
TEST(DiskCheckTest, RawDiskCountsOnlyWhenPresent) {
    EXPECT_TRUE(HasRawDisk(OneAdapter(Device(bdtRawDisk, "Boot Camp.vmdk"))));
    EXPECT_FALSE(HasRawDisk(OneAdapter(Device(bdtRawDisk, "Boot Camp.vmdk", false))));
    EXPECT_FALSE(HasRawDisk(OneAdapter(Device(bdtRawDisk, "Boot Camp.vmdk"), false)));
    EXPECT_FALSE(HasRawDisk(OneAdapter(Device(bdtDisk, "Win 10.vmdk"))));
    EXPECT_FALSE(HasRawDisk({}));
}

class BackupValidationTest : public ::testing::Test {
protected:
    TCoreFixtureState state;

    std::string Write(const TSampleMachine& vm) const { return vm.Write(state.temp.Path()); }
    // A vmrun stand-in that prints this output for every command.
    void VmrunAnswers(const std::string& sOutput) const {
        // Points the global sVmrunPath at a shell script that prints a saved output file, so every
        // vmrun command answers with sOutput.
        sVmrunPath = state.temp.File("vmrun");
        WriteFileText(state.temp.File("vmrun-output"), sOutput);
        WriteScript(sVmrunPath, "#!/bin/sh\ncat '" + state.temp.File("vmrun-output") + "'\n");
    }
    // A .lck directory beside the .vmx is what the validation takes as a sign that the machine is
    // running.
    static void LookRunning(const std::string& sVmx) { fs::create_directories(sVmx + ".lck"); }
};

// The reason texts are pinned here so that the concatenated expectations below can be spelled out
// exactly.
TEST_F(BackupValidationTest, RefusalsAppendTheirReasonsInOrder) {
    const std::string autoProtect = cAutoProtectReason;
    const std::string raw = cRawDiskReason;
    const std::string outside = cNonLocalDiskReason;
    EXPECT_EQ(autoProtect, "VM has auto protect snapshots enabled, unable to backup.");
    EXPECT_EQ(raw, "VM is a boot camp partition, unable to backup.");
    EXPECT_EQ(outside, "VM has a disk outside of the current bundle, unable to backup.");

    // Setting rollingTier0.live to TRUE turns auto protect on; the AutoProtectOff case shows that
    // FALSE gives no reason.
    const TSampleKeys autoProtectKeys = {{"rollingTier0.live", "TRUE"}};
    const TSampleDevice rawDisk = {"sata0:2", "rawDisk", "Boot Camp.vmdk", true, true};
    const TSampleKeys outsideKeys = {{"scsi0:1.present", "TRUE"},
                                     {"scsi0:1.fileName", "/Volumes/Data/Extra.vmdk"}};
    const struct {
        const char* name;
        TSampleKeys keys;
        bool raw;
        std::string reasons;
    } cases[] = {
        {"Plain", {}, false, ""},
        {"AutoProtect", autoProtectKeys, false, autoProtect},
        {"Raw", {}, true, raw},
        {"Outside", outsideKeys, false, outside},
        {"AutoProtectRaw", autoProtectKeys, true, autoProtect + raw},
        {"All", {autoProtectKeys[0], outsideKeys[0], outsideKeys[1]}, true, autoProtect + raw + outside},
        {"AutoProtectOff", {{"rollingTier0.live", "FALSE"}}, false, ""},
    };
    for (const auto& c : cases) {
        TSampleMachine vm = StandardSampleMachine(c.name);
        vm.extraVmx = c.keys;
        if (c.raw)
            vm.devices.push_back(rawDisk);
        // Starting with existing text proves that reasons are appended after it rather than
        // replacing it.
        std::string reasons = "Earlier text.";
        // Acceptance is true exactly when the case expects no reason; for example, "All" returns
        // false with the auto-protect, raw and outside reasons in that order.
        EXPECT_EQ(ValidateBackupJob(Write(vm), reasons), c.reasons.empty()) << c.name;
        EXPECT_EQ(reasons, "Earlier text." + c.reasons) << c.name;
    }
}

// A .vmx that is missing, or encrypted so that its disks cannot be read, is not refused and leaves
// the reasons empty.
TEST_F(BackupValidationTest, MachinesWithoutReadableDisksAreAccepted) {
    // A missing .vmx, and an encrypted one whose disks cannot be read.
    TSampleMachine encrypted = StandardSampleMachine("Secret");
    encrypted.encrypted = true;
    for (const std::string& vmx : {state.temp.File("Gone.vmwarevm/Gone.vmx"), Write(encrypted)}) {
        std::string reasons;
        EXPECT_TRUE(ValidateBackupJob(vmx, reasons)) << vmx;
        EXPECT_EQ(reasons, "");
    }
}

// Without a lock, vmrun is not needed. With one, the machine is accepted only when vmrun answers
// with a list of running machines, even one that does not name it. A missing, silent or erroring
// vmrun gets the machine refused.
TEST_F(BackupValidationTest, MachineThatLooksRunningNeedsVmrunToAnswer) {
    const std::string reason = cRunningStateUnknownReason;
    const std::string vmx = Write(StandardSampleMachine());
    const struct {
        const char* what;
        bool locked;
        std::string vmrun; // "missing", or the stand-in's output
        bool accepted;
    } cases[] = {
        {"shut down, no vmrun", false, "missing", true},
        {"locked, no vmrun", true, "missing", false},
        {"locked, vmrun silent", true, "", false},
        {"locked, vmrun error", true, "Error: Unable to connect to host\n", false},
        {"locked, vmrun lists others", true, "Total running VMs: 1\n/vms/Other.vmx\n", true},
        {"locked, vmrun lists it", true, "Total running VMs: 1\n" + vmx + "\n", true},
        {"shut down, vmrun silent", false, "", true},
    };
    for (const auto& c : cases) {
        // The same .vmx serves every case, so a lock left from the previous case is removed first.
        fs::remove_all(vmx + ".lck");
        if (c.locked)
            LookRunning(vmx);
        // A path under a folder that does not exist, so vmrun cannot be started.
        if (c.vmrun == "missing")
            sVmrunPath = state.temp.File("no/vmrun");
        else
            VmrunAnswers(c.vmrun);
        std::string reasons;
        EXPECT_EQ(ValidateBackupJob(vmx, reasons), c.accepted) << c.what;
        EXPECT_EQ(reasons, c.accepted ? "" : reason) << c.what;
        if (!c.accepted) {
            // The log line names the lock entry found and the full .vmx path.
            EXPECT_EQ(
                SysLog().back(),
                "VM shows signs of running (Sample Machine.vmx.lck) but vmrun cannot list the running VMs: " +
                    vmx)
                << c.what;
        }
    }
}

// A lock on the .vmem file alone, with no .vmx.lck, also counts as running, and its reason follows
// the auto-protect one.
TEST_F(BackupValidationTest, LockedMemoryFileAloneIsASignOfRunning) {
    TSampleMachine vm = StandardSampleMachine();
    vm.extraVmx = {{"rollingTier0.live", "TRUE"}};
    vm.extraFiles = {{"Sample Machine.vmem", "memory"}};
    const std::string vmx = Write(vm);
    fs::create_directories(fs::path(vmx).parent_path() / "Sample Machine.vmem.lck");
    // With sVmrunPath empty, vmrun cannot be asked, so the running state stays unknown.
    sVmrunPath.clear();
    std::string reasons;
    EXPECT_FALSE(ValidateBackupJob(vmx, reasons));
    EXPECT_EQ(reasons, std::string(cAutoProtectReason) + cRunningStateUnknownReason);
    EXPECT_TRUE(IsRunningStateUnknown(vmx));
}

} // namespace
