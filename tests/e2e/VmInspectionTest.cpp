/*
 * These tests run the worker's routines for checking and snapshotting a machine against a fake
 * vmrun, whose answers TFakeVmware sets by starting and stopping the machine, changing its tools
 * state and switching faults on and off. The fixture creates a sandbox database and environment
 * file, points the global sVmrunPath at the fake, writes a sample machine and registers it in the
 * database. Each test changes the fake's state, then calls a routine and checks its result. Some
 * tests also check the activity rows and the order of lines in the system log.
 */
#include "testbed/FakeVmware.h"
#include "testbed/SampleMachine.h"
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "worker/backup/BackupValidation.h"
#include "worker/backup/MachineSnapshot.h"
#include "worker/backup/VmBundleFiles.h"
#include "worker/vmrun/VmrunCommands.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The worker's routines against the fake VMware Fusion's vmrun, installed in a sandbox with a machine
// that the database knows.
class VmInspectionTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    // Members are built in declaration order, so db and its sandbox exist before the fake is
    // installed at the sandbox's vmrun path.
    TFakeVmware vmware{db.sandbox.FakeVmrunPath()};
    std::string sVmx;

    // Each test starts with TOLVANE_FAKE_VMRUN_STATE unset in this process, and the routines under
    // test find vmrun through sVmrunPath alone.
    void SetUp() override {
        ::unsetenv("TOLVANE_FAKE_VMRUN_STATE");
        db.sandbox.WriteEnvironmentFile();
        sVmrunPath = db.sandbox.FakeVmrunPath();
        const TSampleMachine vm = StandardSampleMachine("Win 10");
        sVmx = vm.Write(db.sandbox.Home() + "/Virtual Machines");
        TAppDB::AddVirtualMachine(vm.uuidBios, sVmx, vm.name, false);
    }
    std::vector<std::string> LogRows() const { return db.ActivityRows(); }
};

TEST_F(VmInspectionTest, RunningStateAndToolsFollowTheMachine) {
    EXPECT_FALSE(CheckVmIsRunning(sVmx));
    vmware.Start(sVmx);
    EXPECT_TRUE(CheckVmIsRunning(sVmx));
    EXPECT_TRUE(SysLogHas("Check if VM is running " + sVmx + " True"));
    vmware.Stop(sVmx);
    EXPECT_FALSE(CheckVmIsRunning(sVmx));

    EXPECT_FALSE(hasVirtualMachineToolsInstalled(sVmx));
    vmware.SetToolsState(sVmx, "installed");
    EXPECT_TRUE(hasVirtualMachineToolsInstalled(sVmx));
    vmware.SetToolsState(sVmx, "running");
    // Only the tools state "installed" reads as installed here; "running" reads as not installed.
    EXPECT_FALSE(hasVirtualMachineToolsInstalled(sVmx));
}

TEST_F(VmInspectionTest, SnapshotOfARunningMachineIsTakenListedAndRemoved) {
    vmware.Start(sVmx);
    const TVMFileList files = EnumerateVMFiles(sVmx);
    const std::string folder = ExtractFilePath(sVmx);
    // The file list of a running machine holds its memory file, and the lock files VMware keeps
    // while it runs are never part of it.
    ASSERT_NE(std::find(files.begin(), files.end(), "Win 10.vmem"), files.end());
    EXPECT_TRUE(IsMemoryBackedFile(folder + "Win 10.vmem"));
    for (const std::string& name : files)
        EXPECT_FALSE(name.ends_with(".lck")) << name;
    EXPECT_FALSE(CheckVmHasBackupSnapshot(sVmx));

    TakeSnapshot(sVmx);
    EXPECT_TRUE(CheckVmHasBackupSnapshot(sVmx));
    TVMFileList expected;
    // The snapshot list must be exactly the pre-backup part of the machine's files, in their
    // order, with the snapshot's .vmsn and .vmem after them.
    std::copy_if(files.begin(), files.end(), std::back_inserter(expected), IsPreBackupFile);
    ASSERT_NE(std::find(expected.begin(), expected.end(), "Win 10.vmx"), expected.end());
    expected.insert(expected.end(), {"Win 10-Snapshot1.vmsn", "Win 10-Snapshot1.vmem"});
    EXPECT_EQ(enumerateSnapshotFiles(files, sVmx), expected);

    RemoveSnapshot(sVmx);
    EXPECT_FALSE(CheckVmHasBackupSnapshot(sVmx));
    // Taking and removing the snapshot each add one activity row, and no other row is written.
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"3,1,1,", "4,1,1,"}));
    const std::vector<std::string> log = SysLog();
    // The position of a line missing from the log is log.size(), so the last check fails unless
    // "Snapshot consolidated" was logged, and the chain before it fixes the order of all four
    // lines.
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    EXPECT_LT(at("Starting snapshot: " + sVmx), at("Snapshot done"));
    EXPECT_LT(at("Snapshot done"), at("Removing snapshot: " + sVmx));
    EXPECT_LT(at("Removing snapshot: " + sVmx), at("Snapshot consolidated"));
    EXPECT_LT(at("Snapshot consolidated"), static_cast<long>(log.size()));
}

TEST_F(VmInspectionTest, SnapshotFaultsShowInTheSnapshotList) {
    vmware.Start(sVmx);
    // With this fault the snapshot is never made, and TakeSnapshot's call gives no sign of it
    // beyond the list; the second fault instead leaves the snapshot in place after RemoveSnapshot.
    vmware.SetFault(TFakeFault::ffSnapshotNotTaken);
    TakeSnapshot(sVmx);
    EXPECT_FALSE(CheckVmHasBackupSnapshot(sVmx));

    vmware.SetFault(TFakeFault::ffSnapshotNotTaken, false);
    vmware.SetFault(TFakeFault::ffSnapshotNotRemoved);
    TakeSnapshot(sVmx);
    RemoveSnapshot(sVmx);
    EXPECT_TRUE(CheckVmHasBackupSnapshot(sVmx));
}

TEST_F(VmInspectionTest, SnapshotLeftByAnEarlierBackupIsFound) {
    vmware.LeaveTemporarySnapshot(sVmx);
    EXPECT_TRUE(CheckVmHasBackupSnapshot(sVmx));
}

TEST_F(VmInspectionTest, RunningMachineIsRefusedWhenVmrunDoesNotAnswer) {
    vmware.Start(sVmx);
    vmware.SetFault(TFakeFault::ffNoAnswer);
    // A started machine whose vmrun gives no answer reads as not running, so validation must
    // refuse the job on the unknown state rather than on that answer.
    EXPECT_FALSE(CheckVmIsRunning(sVmx));
    std::string reasons;
    EXPECT_FALSE(ValidateBackupJob(sVmx, reasons));
    EXPECT_EQ(reasons, cRunningStateUnknownReason);

    vmware.SetFault(TFakeFault::ffNoAnswer, false);
    reasons.clear();
    EXPECT_TRUE(ValidateBackupJob(sVmx, reasons));
    EXPECT_EQ(reasons, "");
}

TEST_F(VmInspectionTest, WithoutVmrunOnlyAShutDownMachineIsAccepted) {
    vmware.Start(sVmx);
    // With vmrun missing, the running state is unknown as well, and the missing file is named in
    // the system log.
    sVmrunPath = db.sandbox.Base() + "/no/vmrun";
    std::string reasons;
    EXPECT_FALSE(ValidateBackupJob(sVmx, reasons));
    EXPECT_EQ(reasons, cRunningStateUnknownReason);
    EXPECT_TRUE(SysLogHas("File " + sVmrunPath + " does not exist. Unable to list the virtual machines."));

    // The fake's path is needed again only to stop the machine; clearing it afterwards shows that,
    // with no vmrun named, a shut-down machine passes validation.
    sVmrunPath = db.sandbox.FakeVmrunPath();
    vmware.Stop(sVmx);
    sVmrunPath.clear();
    reasons.clear();
    EXPECT_TRUE(ValidateBackupJob(sVmx, reasons));
    EXPECT_EQ(reasons, "");
    EXPECT_FALSE(CheckVmIsRunning(sVmx));
}

} // namespace
