#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "process/ProcessSettings.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The worker binary's pickup: what it takes from the queue, in which order, and what it drops.
class WorkerPickupTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TSandbox sandbox{state.temp.Path()};
    const std::string vmx = "/VMs/Mail.vmwarevm/Mail.vmx";

    void SetUp() override {
        sandbox.CreateDatabase(4);
        sandbox.WriteEnvironmentFile();
        sUserAppSupportPath = sandbox.UserAppSupportPath();
        TAppDB::AddVirtualMachine("u", vmx, "Mail", false);
    }
    void Queue(TJobType type, int vmid = 1) {
        TAppDB::AddVMJobToQueue(vmx, 1, 7, 1, "/Users/me/Restored/", type, IncMilliSeconds(Now(), -5000));
        if (vmid != 1)
            TSqlStatement(TAppDB::Connection(),
                          "UPDATE WorkQueue SET VMID = ?1 WHERE ID = (SELECT MAX(ID) FROM "
                          "WorkQueue)")
                .Bind(1, vmid)
                .Execute();
    }
    void Switch(bool bOn) {
        WriteFileText(sandbox.UserAppSupportPath() + "generalSettings.ini",
                      std::string("[General]\nconfig.version=1.0\nBackup.Enabled=") +
                          (bOn ? "true" : "false") + "\n");
    }
    std::vector<std::string> RunWorker(std::vector<std::string> extra = {}, int iCycles = 3,
                                       int iTimeoutSeconds = 0) {
        TAppDB::disconnectSQLDatabase();
        const TChildResult run =
            RunTestWorker(sandbox, {.iCycles = iCycles, .iCyclePauseMs = 10}, extra, iTimeoutSeconds);
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
        return LogMessages(sandbox.WorkerLogFile());
    }
    long long QueueRows() {
        TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM WorkQueue");
        return q.Step() ? q.Int(0) : -1;
    }
    static long Position(const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    }
};

TEST_F(WorkerPickupTest, CommandLineRequestRunsBeforeTheQueue) {
    Switch(false);
    Queue(jtRestore);
    const auto log = RunWorker({"backupnow=/VMs/Other.vmwarevm/Other.vmx"});
    const long backup = Position(log, "Starting backup job for /VMs/Other.vmwarevm/Other.vmx");
    const long restore = Position(log, "Starting restore job for " + vmx);
    EXPECT_LT(backup, static_cast<long>(log.size()));
    EXPECT_LT(restore, static_cast<long>(log.size()));
    EXPECT_LT(backup, restore);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("tolvaneWorker ") + TOLVANE_VERSION), 2);
    EXPECT_EQ(QueueRows(), 0);
}

TEST_F(WorkerPickupTest, ScheduledRowsAreDroppedWhileBackupsAreOff) {
    Switch(false);
    Queue(jtBackup);
    const auto log = RunWorker();
    EXPECT_EQ(QueueRows(), 0);
    EXPECT_EQ(Position(log, "Starting backup job for " + vmx), static_cast<long>(log.size()));
}

// The worker reads the switch in every cycle: a settings file of a hundred thousand sections before its
// own (within the file's size limit) holds no cycle up, and the first line of the switch in the first
// spelling of its section counts. Reading each section by a search through the ones before took the
// worker minutes a launch; the bound of two minutes is against a hang only.
TEST_F(WorkerPickupTest, SettingsOfManySectionsHoldNoCycleUp) {
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 100'000; ++i)
        text += "[Section" + std::to_string(i) + "]\nkey=" + std::to_string(i) + "\n";
    text += "[general]\nconfig.version=1.0\nBackup.Enabled=true\n[GENERAL]\nBackup.Enabled=false\n";
    WriteFileText(sandbox.UserAppSupportPath() + "generalSettings.ini", text);
    Queue(jtBackup);
    const auto log = RunWorker({}, 10, 120);
    EXPECT_EQ(QueueRows(), 0);
    EXPECT_NE(Position(log, "Starting backup job for " + vmx), static_cast<long>(log.size()));
}

TEST_F(WorkerPickupTest, RowOfAMachineThatIsGoneIsRemoved) {
    Switch(true);
    Queue(jtDelete, 42);
    const auto log = RunWorker();
    EXPECT_EQ(QueueRows(), 0);
    EXPECT_NE(
        Position(
            log,
            "tolvaneWorker Error: the machine 42 of queue entry 1 does not exist, the entry is removed."),
        static_cast<long>(log.size()));
}

} // namespace
