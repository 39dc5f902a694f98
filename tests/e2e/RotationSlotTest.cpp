#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UndeletableFile.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/run/InterruptedJobs.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

const char* const cSlotRefused = "Failed, the old archive of the rotation slot could not be removed: ";

// A daily schedule that keeps one archive: every run reuses the slot folder ".../01/", whose old archive
// the rotation removes first, through the real worker on a fixed clock.
class RotationSlotTest : public ::testing::Test {
protected:
    TBackupFixtureState backup;
    int scheduleID = 0;
    const TDateTime firstRun = *ISOToDateTime("2024-05-17T09:30:00.000");

    void SetUp() override {
        scheduleID = backup.AddDailySchedule(firstRun, 1);
        TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    }
    TDateTime Due(int iRun) const { return IncDay(firstRun, iRun); }
    // The schedule's run iRun: a launch just before it queues it, one just after takes it.
    void RunScheduled(int iRun) const {
        const TChildResult before = backup.RunWorker(1, 0, IncMilliSeconds(Due(iRun), -1000));
        ASSERT_EQ(before.iExitCode, 0) << before.sOutput;
        const TChildResult after = backup.RunWorker(1, 0, IncMilliSeconds(Due(iRun), 1000));
        ASSERT_EQ(after.iExitCode, 0) << after.sOutput;
    }
    std::string LastOutcome() const {
        std::string last;
        for (const std::string& row : backup.LogRows())
            if (row.starts_with("8,"))
                last = row;
        return last;
    }
    // Whether two archives that are not marked deleted name one folder.
    bool FolderNamedTwice() const {
        return backup.db.QueryInt("SELECT count(*) FROM (SELECT \"TargetPath\" FROM \"BackupArchive\" WHERE "
                                  "\"Deleted\" = 'N' GROUP BY \"TargetPath\" HAVING count(*) > 1)") > 0;
    }
    bool MarkedDeleted(int id) const {
        return backup.db.QueryText("SELECT \"Deleted\" FROM \"BackupArchive\" WHERE \"ID\" = " +
                                   std::to_string(id)) == "Y";
    }
    // The newest archive, made by run iRun, is whole: every file row's copy has its digest, and a restore of
    // it, before the schedule's next run, says so.
    void ExpectNewestRestores(int iRun) const {
        const TBackupArchiveRecord newest = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
        ASSERT_TRUE(newest.Info.starts_with("Finished")) << newest.Info;
        TBackupFixtureState::ExpectRowsMatchTheCopies(newest.ID);
        const std::string chosen = backup.db.sandbox.Base() + "/Restores";
        fs::create_directories(chosen);
        const TDateTime clock = IncMilliSeconds(Due(iRun), 2000);
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, newest.ID, 0, chosen, jtRestore,
                                IncMilliSeconds(clock, -500));
        const TChildResult run = backup.RunWorker(2, 10, clock);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
        EXPECT_EQ(LastOutcome(), "8,1,0,Restored");
    }
};

// What the disk refuses to remove from the slot's folder once the first run has filled it.
struct TStuckCase {
    const char* label;
    bool bRunning; // the machine runs, so its archive has a snapshot folder
    std::string (*stuck)(const TBackupArchiveRecord& old); // as a file row names it, or the user's name
    bool bOwn;                                             // the entry is one of the old archive's own
};

void PrintTo(const TStuckCase& c, std::ostream* os) {
    *os << c.label;
}

class RotationSlotStuckTest : public RotationSlotTest, public ::testing::WithParamInterface<TStuckCase> {};

// The slot takes a second archive only once its old archive is gone. While part of the old archive stays,
// the scheduled run writes nothing into the folder and fails with what stays, the old archive says what
// was removed and offers no restore, and no two archives name the folder; the next run takes the old
// archive up again. What the old archive did not make does not keep the slot.
TEST_P(RotationSlotStuckTest, TheSlotTakesANewArchiveOnlyOnceItsOldOneIsGone) {
    const TStuckCase& c = GetParam();
    if (c.bRunning)
        backup.vmware.Start(backup.sVmx);
    ASSERT_NO_FATAL_FAILURE(RunScheduled(0));
    const TBackupArchiveRecord old = TAppDB::BARecordforArchiveID(1);
    ASSERT_TRUE(old.Info.starts_with("Finished")) << old.Info;
    // What stays is named as the archive's file row names it.
    const std::string stays = c.stuck(old);
    const std::string stuckName = c.bOwn ? StoredFileName(stays) : stays;
    if (!c.bOwn)
        WriteFileText(old.TargetPath + stuckName, "the user's own");
    auto stuck = std::make_unique<TUndeletableFile>(old.TargetPath + stuckName);
    REQUIRE_OR_SKIP(stuck->Set(), cNeedsImmutableFlag);
    const std::vector<std::string> before = TBackupFixtureState::ArchivedFiles(old.TargetPath);

    ASSERT_NO_FATAL_FAILURE(RunScheduled(1));
    EXPECT_FALSE(FolderNamedTwice());
    if (!c.bOwn) {
        // Only what the old archive did not make stays: it is gone, and the slot is reused.
        EXPECT_TRUE(MarkedDeleted(old.ID));
        EXPECT_EQ(backup.LastArchiveID(), old.ID + 1);
        EXPECT_TRUE(fs::exists(old.TargetPath + stuckName));
        ExpectNewestRestores(1);
        return;
    }
    EXPECT_EQ(backup.LastArchiveID(), old.ID) << "no archive for a slot that is not free";
    EXPECT_EQ(LastOutcome(), "8,2,0," + std::string(cSlotRefused) + stays + " stays.");
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, scheduleID).lastRunStatus, bsFailed);
    const TBackupArchiveRecord partly = TAppDB::BARecordforArchiveID(old.ID);
    EXPECT_EQ(partly.Status, bsFailed);
    EXPECT_TRUE(partly.Info.starts_with("The rotation of its slot removed ")) << partly.Info;
    EXPECT_TRUE(partly.Info.ends_with("; " + stays + " stays.")) << partly.Info;
    EXPECT_TRUE(TAppDB::ValidateBackupArchive(old.ID).err);
    EXPECT_FALSE(MarkedDeleted(old.ID));
    // Nothing was written into the folder.
    const std::vector<std::string> after = TBackupFixtureState::ArchivedFiles(old.TargetPath);
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    EXPECT_TRUE(std::find(after.begin(), after.end(), stuckName) != after.end());

    // Once the disk lets it go, the next run removes the rest of the old archive and fills the slot.
    stuck.reset();
    ASSERT_NO_FATAL_FAILURE(RunScheduled(2));
    EXPECT_TRUE(MarkedDeleted(old.ID));
    EXPECT_EQ(backup.LastArchiveID(), old.ID + 1);
    EXPECT_FALSE(FolderNamedTwice());
    ExpectNewestRestores(2);
}

std::string FirstSnapshotFile(const TBackupArchiveRecord& old) {
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(old.ID))
        if (line.FileName.starts_with(std::string(cSnapshotFolderName) + "/"))
            return line.FileName;
    return "no snapshot file";
}

std::string MiddleFile(const TBackupArchiveRecord& old) {
    const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(old.ID);
    return lines.at(lines.size() / 2).FileName;
}

std::string UsersFile(const TBackupArchiveRecord&) {
    return "notes.txt";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RotationSlotStuckTest,
    ::testing::Values(TStuckCase{"AFileOfItsSnapshotFolder", true, FirstSnapshotFile, true},
                      TStuckCase{"OneOfItsOwnFiles", false, MiddleFile, true},
                      TStuckCase{"AFileItDidNotMake", false, UsersFile, false}),
    [](const ::testing::TestParamInfo<TStuckCase>& param) { return std::string(param.param.label); });

// The schedule's disk given by another path, a link beside its folder, between two runs: the slot is the
// same folder, so its old archive is removed first and marked deleted, and the new one, whose row spells the
// folder through the link, is the only one left to restore.
TEST_F(RotationSlotTest, ASlotReachedByAnotherPathKeepsOneArchive) {
    ASSERT_NO_FATAL_FAILURE(RunScheduled(0));
    const TBackupArchiveRecord old = TAppDB::BARecordforArchiveID(1);
    ASSERT_TRUE(old.Info.starts_with("Finished")) << old.Info;

    const std::string link = backup.db.sandbox.Base() + "/Same Disk";
    fs::create_directory_symlink(backup.sVolume, link);
    const std::string id = TVMBackupSchedulesReader::addtoSchedulesList("Every day");
    TScheduleItem schedule = TVMBackupSchedulesReader::findScheduleListItemByID(
        TVMBackupSchedulesReader::ReadSchedules().Schedule, id);
    schedule.sTarget = link;
    TVMBackupSchedulesReader::updateSchedule(id, schedule);
    WriteFileText(fs::path(backup.sVmx).parent_path().string() + "/Win 10.nvram",
                  "changed since the first run");

    ASSERT_NO_FATAL_FAILURE(RunScheduled(1));
    const TBackupArchiveRecord newest = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    ASSERT_EQ(newest.ID, old.ID + 1);
    EXPECT_TRUE(newest.TargetPath.starts_with(link + "/")) << newest.TargetPath;
    EXPECT_TRUE(MarkedDeleted(old.ID));
    EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"BackupArchive\" WHERE \"Deleted\" = 'N'"), 1);
    ExpectNewestRestores(1);
}

// The worker killed once the rotation has removed every file of the old archive, before its row is marked:
// the recovery finds nothing of it left, marks it deleted and records the run as interrupted; the next run
// fills the slot.
TEST_F(RotationSlotTest, ARemovalCutShortIsFinishedByTheRecovery) {
    ASSERT_NO_FATAL_FAILURE(RunScheduled(0));
    const TBackupArchiveRecord old = TAppDB::BARecordforArchiveID(1);
    const TChildResult queued = backup.RunWorker(1, 0, IncMilliSeconds(Due(1), -1000));
    ASSERT_EQ(queued.iExitCode, 0) << queued.sOutput;

    ASSERT_TRUE(KilledAtStep(backup.db.sandbox,
                             TBackupFixtureState::Knobs(1'000'000, 10, IncMilliSeconds(Due(1), 1000)),
                             TStepHold::cArchiveEmptied, cWaitSeconds));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(old.ID).Status, bsDeleted) << "the row says so first";
    EXPECT_FALSE(MarkedDeleted(old.ID));

    const TChildResult recovery = backup.RunWorker(1, 0, IncMilliSeconds(Due(1), 2000));
    ASSERT_EQ(recovery.iExitCode, 0) << recovery.sOutput;
    const TBackupArchiveRecord removed = TAppDB::BARecordforArchiveID(old.ID);
    EXPECT_TRUE(MarkedDeleted(old.ID));
    EXPECT_EQ(removed.Status, bsDeleted);
    EXPECT_EQ(removed.Info, "Deleted");
    EXPECT_FALSE(fs::exists(old.TargetPath));
    EXPECT_EQ(LastOutcome(), std::string("8,2,0,") + cInterruptedInfo);
    EXPECT_EQ(backup.LastArchiveID(), old.ID);

    ASSERT_NO_FATAL_FAILURE(RunScheduled(2));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(backup.LastArchiveID()).TargetPath, old.TargetPath);
    ExpectNewestRestores(2);
}

} // namespace
