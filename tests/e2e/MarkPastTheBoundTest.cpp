#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/run/InterruptedJobs.h"

#include <gtest/gtest.h>

namespace {

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

struct TPastBoundCase {
    const char* label;
    const char* sUpdate; // puts a value past the bound into the mark's rows; "?" stands for the value
    bool bRecordedWhole; // the archive's row takes the record
};

void PrintTo(const TPastBoundCase& c, std::ostream* os) {
    *os << c.label;
}

// A deletion killed right after it was taken leaves its mark; then one of the mark's own values, or one of
// its archive's row, grows past the bound on what the worker reads. The next launch records the job with
// what can be read, or clears its mark with a line, and the backup queued behind it runs in the same cycle.
class MarkPastTheBoundTest : public ::testing::TestWithParam<TPastBoundCase> {
protected:
    TBackupFixtureState backup;
};

// Two MiB of one letter, made by SQLite.
const char* const cOverlong = "substr(replace(hex(zeroblob(1048576)), '0', 'x'), 1, 2097152)";

TEST_P(MarkPastTheBoundTest, IsRecordedWithWhatCanBeReadAndTheQueueGoesOn) {
    const TPastBoundCase& c = GetParam();
    backup.QueueOnDemandBackup();
    const TChildResult first = backup.RunWorker(2);
    ASSERT_EQ(first.iExitCode, 0) << first.sOutput;
    // Without the archive no deletion is queued, and the launch below would have nothing to take; with none,
    // the row read is empty and its status not a success.
    const int archive = backup.LastArchiveID();
    ASSERT_EQ(TAppDB::BARecordforArchiveID(archive).Status, bsSuccess) << WorkerLogEnd(backup.db.sandbox);
    TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, archive, 0, "", jtDelete, IncMilliSeconds(Now(), -60'000));

    ASSERT_TRUE(KilledAtStep(backup.db.sandbox, TBackupFixtureState::Knobs(1'000'000, 10), TStepHold::cTaken,
                             cWaitSeconds));
    std::string update = c.sUpdate;
    update.replace(update.find('?'), 1, cOverlong);
    backup.db.Exec(update + (update.find("BackupArchive") != std::string::npos
                                 ? " WHERE \"ID\" = " + std::to_string(archive)
                                 : std::string()));
    backup.QueueOnDemandBackup();

    const TChildResult next = backup.RunWorker(1);
    ASSERT_EQ(next.iExitCode, 0) << next.sOutput;
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(backup.LastArchiveID()).Status, bsSuccess) << "the backup ran";
    EXPECT_TRUE(HasLineWith(
        backup.WorkerLog(),
        {"holds a value past the bound on what is read",
         c.bRecordedWhole ? "the job is recorded with what can be read" : "it is cleared without a record"}));
    EXPECT_FALSE(HasLineWith(backup.WorkerLog(), {"the cycle ends at"}));
    if (c.bRecordedWhole) {
        const TBackupArchiveRecord recorded = TAppDB::BARecordforArchiveID(archive);
        EXPECT_EQ(recorded.Status, bsFailed);
        EXPECT_EQ(recorded.Info, cInterruptedInfo);
        // Nothing of the archive went: the job never ran.
        TBackupFixtureState::ExpectRowsMatchTheCopies(archive);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, MarkPastTheBoundTest,
    ::testing::Values(
        TPastBoundCase{"TheArchivesInformation", "UPDATE \"BackupArchive\" SET \"Info\" = ?", true},
        TPastBoundCase{"TheMarksMachine", "UPDATE \"System\" SET \"currentJobVmx\" = ?", true},
        // Every other value of the archive's row is kept by an update of it: no record lands.
        TPastBoundCase{"TheArchivesFolder", "UPDATE \"BackupArchive\" SET \"SourcePath\" = ?", false}),
    [](const ::testing::TestParamInfo<TPastBoundCase>& param) { return std::string(param.param.label); });

} // namespace
