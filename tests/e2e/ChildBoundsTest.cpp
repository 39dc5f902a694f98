#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "log/AnswerLog.h"
#include "metadata/JobMetaDataReader.h"
#include "util/DateTime.h"
#include "util/StringUtil.h"
#include "worker/backup/BackupValidation.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// What vmrun may write before the worker ends it (the row of its queries in the table of limits).
constexpr long cVmrunOutputLimit = 1 << 20;
// The worker's peak may exceed that of the same launch without the flood by this much at most: the
// output kept up to the limit, the pieces read and the allocator's slack. The flood itself is 256 MiB.
constexpr long cFloodAllowanceKiB = 64 * 1024;
// A test build caps the time of every program the worker starts.
constexpr int cToolTimeLimitMs = 2000;
// A launch that has not ended by then waited for its vmrun instead of ending it.
constexpr int cLaunchTimeoutSeconds = 120;
// vmrun's own time limit, as the worker has it outside the tests: a launch held by what vmrun left running
// lasts at least this long, one that is not ends well within a minute.
constexpr int cVmrunTimeLimitMs = 300000;
constexpr auto cWellWithinVmrunLimit = std::chrono::seconds(60);
// The lines the fake vmrun adds to a list with its knob long-list.
constexpr size_t cLongListLines = 520000;

// The real worker with two backups of one shut-down machine queued, whose fake vmrun floods or stops at
// the first command: the worker ends that vmrun at its bound, stays within its memory and time, and
// backs up the machine twice all the same.
class ChildBoundsTest : public ::testing::Test {
protected:
    TBackupFixtureState backup;

    TChildResult RunTwoBackups(int iToolTimeLimitMs = cToolTimeLimitMs) const {
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, 0, 0, "", jtOnDemand, Now());
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), 1));
        TWorkerKnobs knobs = TBackupFixtureState::Knobs(4, 10);
        knobs.iToolTimeLimitMs = iToolTimeLimitMs;
        const TChildResult run = RunTestWorker(backup.db.sandbox, knobs, {}, cLaunchTimeoutSeconds);
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
        return run;
    }
    long FinishedBackups() const {
        const std::vector<std::string> rows = backup.LogRows();
        return std::count(rows.begin(), rows.end(), "8,1,0,Finished");
    }
    // The rows that record a job's end with sInfo: its activity log row and its archive row.
    static int64_t RowsSaying(const std::string& sInfo) {
        TSqlStatement q(TAppDB::Connection(),
                        "SELECT (SELECT COUNT(*) FROM \"Log\" WHERE \"Description\" = ?1) + "
                        "(SELECT COUNT(*) FROM \"BackupArchive\" WHERE \"Info\" = ?1)");
        q.Bind(1, sInfo);
        return q.Step() ? q.Int(0) : -1;
    }
    // The worker's log says that vmrun was ended and why.
    bool VmrunEndedFor(const std::string& sWhy) const {
        const std::vector<std::string> log = backup.WorkerLog();
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find("vmrun was ended: ") != std::string::npos && EndsWith(line, sWhy);
        });
    }
};

// What vmrun started before it was ended ends with it, at its output bound as at its time bound.
TEST_F(ChildBoundsTest, FloodingVmrunIsEndedAndTheWorkerStaysWithinItsMemory) {
    const TChildResult baseline = RunTwoBackups();
    ASSERT_EQ(FinishedBackups(), 2);
    ASSERT_GT(baseline.PeakResidentKiB(), 0);

    backup.vmware.SetFault(TFakeFault::ffOrphanOnce);
    backup.vmware.SetFault(TFakeFault::ffFloodOnce);
    const TChildResult flooded = RunTwoBackups();
    EXPECT_TRUE(VmrunEndedFor("its output went past " + std::to_string(cVmrunOutputLimit) + " bytes."));
    EXPECT_TRUE(ProcessGoneWithin(backup.vmware.OrphanPid(), 10));
    EXPECT_LT(flooded.PeakResidentKiB(), baseline.PeakResidentKiB() + cFloodAllowanceKiB)
        << "baseline " << baseline.PeakResidentKiB() << " KiB";
    EXPECT_EQ(FinishedBackups(), 4);
}

TEST_F(ChildBoundsTest, StoppedVmrunIsEndedAtItsTimeLimit) {
    backup.vmware.SetFault(TFakeFault::ffOrphanOnce);
    backup.vmware.SetFault(TFakeFault::ffHaltOnce);
    RunTwoBackups();
    EXPECT_TRUE(
        VmrunEndedFor("still running after " + std::to_string(cToolTimeLimitMs / 1000) + " seconds."));
    // On a machine too busy for vmrun to note the process before its time was up, there is nothing to see.
    if (const int orphan = backup.vmware.OrphanPid(); orphan > 0) {
        EXPECT_TRUE(ProcessGoneWithin(orphan, 10));
    }
    EXPECT_EQ(FinishedBackups(), 2);
}

// A vmrun that answers and leaves a process of its own holding its output open: the worker takes the
// answer as soon as vmrun has ended, ends that process, and goes on with the next backup at once, within
// its memory.
TEST_F(ChildBoundsTest, WhatVmrunLeftRunningEndsWithItAndDoesNotHoldTheWorker) {
    const TChildResult baseline = RunTwoBackups(cVmrunTimeLimitMs);
    ASSERT_EQ(FinishedBackups(), 2);
    ASSERT_GT(baseline.PeakResidentKiB(), 0);

    backup.vmware.SetFault(TFakeFault::ffOrphanOnce);
    const auto start = std::chrono::steady_clock::now();
    const TChildResult orphaned = RunTwoBackups(cVmrunTimeLimitMs);
    EXPECT_LT(std::chrono::steady_clock::now() - start, cWellWithinVmrunLimit);
    EXPECT_EQ(FinishedBackups(), 4);
    EXPECT_TRUE(ProcessGoneWithin(backup.vmware.OrphanPid(), 10));
    EXPECT_LT(orphaned.PeakResidentKiB(), baseline.PeakResidentKiB() + cFloodAllowanceKiB)
        << "baseline " << baseline.PeakResidentKiB() << " KiB";
}

// A list of running machines half a million lines long leaves a few hundred lines in root's log: the
// lines the log held before stay in its current file, and one line says how many were left out.
TEST_F(ChildBoundsTest, AHugeVmrunAnswerLeavesRootsLogItsHistory) {
    RunTwoBackups();
    const std::vector<std::string> history = backup.WorkerLog();
    ASSERT_FALSE(history.empty());

    backup.vmware.SetFault(TFakeFault::ffLongList);
    RunTwoBackups();
    EXPECT_EQ(FinishedBackups(), 4);
    const std::vector<std::string> log = backup.WorkerLog();
    ASSERT_GT(log.size(), history.size());
    EXPECT_TRUE(std::equal(history.begin(), history.end(), log.begin()));
    // The count line and the machines' count line above the lines "/".
    const std::string more = "The answer has " + std::to_string(cLongListLines + 1 - cMaxAnswerLogLines) +
                             " more lines, not logged.";
    const auto lists = std::count(log.begin(), log.end(), more);
    EXPECT_GT(lists, 0);
    EXPECT_LE(std::count(log.begin(), log.end(), "/"), lists * static_cast<long>(cMaxAnswerLogLines));
}

// A running machine whose look at the running machines is flooded (after a check that vmrun answers)
// seems shut down; it is still never copied without a snapshot, and the next backup takes one.
TEST_F(ChildBoundsTest, ARunningMachineWhoseListFailedIsNotCopiedLive) {
    backup.vmware.Start(backup.sVmx);
    backup.vmware.SetFault(TFakeFault::ffFloodSecond);
    RunTwoBackups();
    ASSERT_EQ(backup.LastArchiveID(), 2);
    EXPECT_TRUE(HasLine(backup.LogRows(), std::string("8,2,0,") + cRunningAfterAllReason));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(1).Info, cRunningAfterAllReason);
    EXPECT_TRUE(TAppDB::BackupArchiveDetailsList(1).empty());
    // A copy without snapshot ends "Finished", one from a snapshot "Finished.": neither stands for the
    // refused backup, only the second one's, from its snapshot.
    EXPECT_EQ(RowsSaying("Finished"), 0);
    EXPECT_EQ(RowsSaying("Finished."), 2);
    const TBackupArchiveRecord second = TAppDB::BARecordforArchiveID(2);
    EXPECT_EQ(second.Info, "Finished.");
    EXPECT_TRUE(TJobMetaDataReader::Read(second.TargetPath + "job.metadata").hotBackup);
    EXPECT_FALSE(backup.HasTemporarySnapshot());
}

} // namespace
