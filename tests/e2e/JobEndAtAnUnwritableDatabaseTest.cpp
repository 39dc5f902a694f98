#include "tests/support/DatabaseTrouble.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "process/ProcessSettings.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/run/InterruptedJobs.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* cBigDisk = "Big-flat.vmdk";

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

using TTroubleFor = std::function<std::unique_ptr<TDatabaseTrouble>(const std::string& sDatabase)>;

struct TCase {
    const char* label;
    TTroubleFor trouble;
    TJobType eJob;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.label;
}

// A job held at one of its files meets a database that takes no writes from there on: its next statement
// fails, and its end cannot be written either. While the trouble lasts the job's mark stands, the backup
// queued behind it waits and nothing is said of an interrupted job; in the same launch the job is recorded,
// with why its end could not be, as soon as the database takes writes again, before the backup is taken.
// The archive a deletion had begun on is no longer "Finished", nor is one a restore had begun from, nor the
// one a backup was making.
class JobEndAtAnUnwritableDatabaseTest : public ::testing::TestWithParam<TCase> {
protected:
    TBackupFixtureState backup{MachineWithBigDisk()};
    int archive = 0;

    static TSampleMachine MachineWithBigDisk() {
        TSampleMachine vm = StandardSampleMachine("Win 10");
        vm.disks.push_back({"scsi0:1", "Big.vmdk", sdkMonolithicFlat, 1, size_t{8} << 20});
        return vm;
    }
    void SetUp() override {
        backup.QueueOnDemandBackup();
        const TChildResult first = backup.RunWorker(2);
        ASSERT_EQ(first.iExitCode, 0) << first.sOutput;
        archive = backup.LastArchiveID();
        ASSERT_EQ(TAppDB::BARecordforArchiveID(archive).Info, "Finished");
    }
    // The file the job is held at: for a deletion one a quarter down its list, for a restore and a backup
    // the big disk, whose copy is held after its first block.
    std::string HeldFile(TJobType eJob) const {
        if (eJob != jtDelete)
            return cBigDisk;
        const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive);
        return StoredFileName(lines.at(lines.size() / 4).FileName);
    }
    // Whether the job is held at that file; the archive it works on, 0 until it is.
    int HeldArchive(TJobType eJob, const std::string& sHeld) const {
        if (eJob != jtOnDemand)
            return TAppDB::BARecordforArchiveID(archive).ProcessingFile.ends_with(sHeld) ? archive : 0;
        // A backup's copy is held once its first block is written.
        const TBackupArchiveRecord made = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
        return made.ID > archive && FileExists(made.TargetPath + sHeld) &&
                       getFileSize(made.TargetPath + sHeld) > 0
                   ? made.ID
                   : 0;
    }
    std::string RestoreFolder() const { return backup.db.sandbox.Base() + "/Restores"; }
    // The job, then the backup a minute later, both due before the worker starts.
    void QueueJobAndBackup(TJobType eJob) const {
        fs::create_directories(RestoreFolder());
        TAppDB::SystemSetUserID(CurrentUserName(), "", "");
        const TDateTime due = IncMilliSeconds(Now(), -120'000);
        const bool onArchive = eJob != jtOnDemand;
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, onArchive ? archive : 0, 0,
                                eJob == jtRestore ? RestoreFolder() : "", eJob, due);
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(due, 60'000));
    }
    bool WorkerLogHas(const std::string& sPart) const { return HasLineWith(backup.WorkerLog(), {sPart}); }
    // Where the last row of the activity log that starts so stands; -1 when there is none.
    std::ptrdiff_t LastRowAt(const std::string& sStart) const {
        const std::vector<std::string> rows = backup.LogRows();
        for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(rows.size()) - 1; at >= 0; --at)
            if (rows[static_cast<size_t>(at)].starts_with(sStart))
                return at;
        return -1;
    }
};

const std::string cUnrecordedStart = UnrecordedEndInfo("").substr(0, UnrecordedEndInfo("").size() - 1);

TEST_P(JobEndAtAnUnwritableDatabaseTest, TheJobIsRecordedBeforeTheNextOneIsTaken) {
    const TCase& c = GetParam();
    const std::string held = HeldFile(c.eJob);
    QueueJobAndBackup(c.eJob);
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10);
    knobs.iBusyMs = cTestLockWaitMs;
    knobs.sStallFile = held;
    knobs.sStallRelease = backup.db.sandbox.Base() + "/release";
    TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
    const std::string database = TAppDB::DatabasePath();
    const std::unique_ptr<TDatabaseTrouble> trouble = c.trouble(database);

    int subject = 0;
    ASSERT_TRUE(HoldsWithin([&] { return (subject = HeldArchive(c.eJob, held)) > 0; }, cWaitSeconds));
    if (!trouble->Begin()) {
        worker.Kill();
        REQUIRE_OR_SKIP(false, cNeedsImmutableFlag);
    }
    WriteFileText(knobs.sStallRelease, "");
    ASSERT_TRUE(HoldsWithin([&] { return WorkerLogHas("the job failed at"); }, cWaitSeconds))
        << WorkerLogEnd(backup.db.sandbox);
    // A cycle later the database still takes nothing: the job's mark waits, and so does the backup. Read as
    // the file stands, since a failing file may keep every connection out.
    ASSERT_TRUE(HoldsWithin(
        [&] {
            return WorkerLogHas("the database is busy") || WorkerLogHas("the database takes no writes") ||
                   WorkerLogHas("its queue waits") || WorkerLogHas("the cycle ends at");
        },
        cWaitSeconds))
        << WorkerLogEnd(backup.db.sandbox);
    EXPECT_EQ(ReadFileAsItStands(database, "SELECT \"currentJobActive\" = 'Y' FROM \"System\""), 1);
    EXPECT_EQ(ReadFileAsItStands(database, "SELECT count(*) FROM \"WorkQueue\""), 1);
    EXPECT_EQ(ReadFileAsItStands(database, "SELECT \"Status\" FROM \"BackupArchive\" WHERE \"ID\" = " +
                                               std::to_string(subject)),
              c.eJob == jtOnDemand ? bsRunning : bsSuccess);
    // Nothing is said or done for a job that cannot be recorded yet.
    EXPECT_FALSE(WorkerLogHas("Found an interrupted")) << WorkerLogEnd(backup.db.sandbox);
    trouble->End();

    const bool backedUp = HoldsWithin(
        [&] {
            const TBackupArchiveRecord next = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
            return next.ID > subject && next.Status == bsSuccess && !TAppDB::readCurrentJob().JobActive;
        },
        cWaitSeconds);
    worker.Kill();
    ASSERT_TRUE(backedUp) << "the backup queued behind the job never finished\n"
                          << WorkerLogEnd(backup.db.sandbox);

    // The worker did not stop: the reason says that the job's end could not be recorded, and why.
    const TBackupArchiveRecord after = TAppDB::BARecordforArchiveID(subject);
    EXPECT_EQ(after.Status, bsFailed);
    EXPECT_TRUE(after.Info.starts_with(cUnrecordedStart)) << after.Info;
    const std::ptrdiff_t recorded = LastRowAt("8,2,0," + cUnrecordedStart);
    EXPECT_GE(recorded, 0);
    EXPECT_LT(recorded, LastRowAt("1,1,0,backup")) << "the job is recorded before the next one starts";
    EXPECT_EQ(LastRowAt(std::string("8,2,0,") + cInterruptedInfo), -1);
    if (c.eJob == jtDelete) {
        EXPECT_FALSE(fs::exists(after.TargetPath + held));
        EXPECT_TRUE(fs::exists(after.TargetPath + "job.metadata"));
    } else if (c.eJob == jtRestore) {
        EXPECT_FALSE(fs::is_empty(RestoreFolder()));
    } else {
        EXPECT_FALSE(fs::exists(after.TargetPath + "job.metadata"));
    }
}

TTroubleFor Lock() {
    return [](const std::string& sDatabase) { return HeldLock(sDatabase); };
}
TTroubleFor Refused() {
    return [](const std::string& sDatabase) { return RefusedSchema(sDatabase); };
}
TTroubleFor ReadOnly(const std::string& sProgress = "") {
    return [sProgress](const std::string& sDatabase) { return ReadOnlyFolder(sDatabase, sProgress); };
}
TTroubleFor FailingFile() {
    return [](const std::string& sDatabase) { return ImmutableFile(sDatabase); };
}

INSTANTIATE_TEST_SUITE_P(
    Causes, JobEndAtAnUnwritableDatabaseTest,
    ::testing::Values(TCase{"LockDuringDelete", Lock(), jtDelete},
                      TCase{"LockDuringRestore", Lock(), jtRestore},
                      TCase{"LockDuringBackup", Lock(), jtOnDemand},
                      TCase{"RefusedSchemaDuringDelete", Refused(), jtDelete},
                      TCase{"RefusedSchemaDuringRestore", Refused(), jtRestore},
                      TCase{"ReadOnlyDuringDelete", ReadOnly(), jtDelete},
                      TCase{"ReadOnlyDuringRestore", ReadOnly(), jtRestore},
                      TCase{"ReadOnlyDuringBackup", ReadOnly(), jtOnDemand},
                      // A stored progress that adding one leaves as it is cannot pass the check for writes.
                      TCase{"ReadOnlyWithAnInfiniteProgressDuringRestore", ReadOnly("9e999"), jtRestore},
                      TCase{"FailingFileDuringDelete", FailingFile(), jtDelete},
                      TCase{"FailingFileDuringRestore", FailingFile(), jtRestore}),
    [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.label); });

} // namespace
