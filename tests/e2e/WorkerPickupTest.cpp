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
    std::vector<std::string> RunWorker(std::vector<std::string> extra = {}) {
        TAppDB::disconnectSQLDatabase();
        const TChildResult run = RunTestWorker(sandbox, {.iCycles = 3, .iCyclePauseMs = 10}, extra);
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
