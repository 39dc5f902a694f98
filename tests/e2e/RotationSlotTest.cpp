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
    // The archive is whole: every file row's copy has its digest, and a restore of it after the schedule's
    // run iRun, before its next one, says so.
    void ExpectRestores(int ArchiveID, int iRun) const {
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
        ASSERT_TRUE(archive.Info.starts_with("Finished")) << archive.Info;
        TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
        const std::string chosen = backup.db.sandbox.Base() + "/Restores";
        fs::create_directories(chosen);
        const TDateTime clock = IncMilliSeconds(Due(iRun), 2000);
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, archive.ID, 0, chosen, jtRestore,
                                IncMilliSeconds(clock, -500));
        const TChildResult run = backup.RunWorker(2, 10, clock);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
        EXPECT_EQ(LastOutcome(), "8,1,0,Restored");
    }
    // The same for the newest archive, made by run iRun.
    void ExpectNewestRestores(int iRun) const { ExpectRestores(backup.LastArchiveID(), iRun); }
};

// What the disk refuses to remove from the slot's folder once the first run has filled it.
struct TStuckCase {
    const char* label;
    bool bRunning; // the machine runs, so its archive has a snapshot folder
    std::string (*stuck)(const TBackupArchiveRecord& old); // as a file row names it, or the user's name
    bool bOwn;                                             // the entry is one of the old archive's own
    bool bFirst; // the first entry the removal meets, so that nothing of the old archive goes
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
    EXPECT_FALSE(MarkedDeleted(old.ID));
    // Nothing was written into the folder.
    const std::vector<std::string> after = TBackupFixtureState::ArchivedFiles(old.TargetPath);
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    EXPECT_TRUE(std::find(after.begin(), after.end(), stuckName) != after.end());
    const TBackupArchiveRecord partly = TAppDB::BARecordforArchiveID(old.ID);
    if (c.bFirst) {
        // Whole as it was: its row says what it said, and it restores.
        EXPECT_EQ(partly.Status, old.Status);
        EXPECT_EQ(partly.Info, old.Info);
        ExpectRestores(old.ID, 1);
    } else {
        EXPECT_EQ(partly.Status, bsFailed);
        EXPECT_TRUE(partly.Info.starts_with("The rotation of its slot removed ")) << partly.Info;
        EXPECT_TRUE(partly.Info.ends_with("; " + stays + " stays.")) << partly.Info;
        EXPECT_TRUE(TAppDB::ValidateBackupArchive(old.ID).err);
    }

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

std::string FirstFile(const TBackupArchiveRecord& old) {
    return TAppDB::BackupArchiveDetailsList(old.ID).at(0).FileName;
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
    ::testing::Values(TStuckCase{"AFileOfItsSnapshotFolder", true, FirstSnapshotFile, true, false},
                      TStuckCase{"OneOfItsOwnFiles", false, MiddleFile, true, false},
                      TStuckCase{"TheFirstOfItsFiles", false, FirstFile, true, true},
                      TStuckCase{"AFileItDidNotMake", false, UsersFile, false, false}),
    [](const ::testing::TestParamInfo<TStuckCase>& param) { return std::string(param.param.label); });

// What stands in the slot once the first run has filled it; the archives that the next run must take up.
struct TSlotCase {
    const char* label;
    std::vector<int> (*prepare)(const TBackupFixtureState& backup, const TBackupArchiveRecord& first);
};

void PrintTo(const TSlotCase& c, std::ostream* os) {
    *os << c.label;
}

class RotationSlotOldArchivesTest : public RotationSlotTest,
                                    public ::testing::WithParamInterface<TSlotCase> {};

// The schedule's disk given by another path, a link beside its folder: the slot is the same folder.
std::vector<int> ReachedByAnotherPath(const TBackupFixtureState& backup, const TBackupArchiveRecord& first) {
    const std::string link = backup.db.sandbox.Base() + "/Same Disk";
    fs::create_directory_symlink(backup.sVolume, link);
    const std::string id = TVMBackupSchedulesReader::addtoSchedulesList("Every day");
    TScheduleItem schedule = TVMBackupSchedulesReader::findScheduleListItemByID(
        TVMBackupSchedulesReader::ReadSchedules().Schedule, id);
    schedule.sTarget = link;
    TVMBackupSchedulesReader::updateSchedule(id, schedule);
    return {first.ID};
}

// A second archive in the slot's folder, as an earlier release could leave one: it overwrote the first
// one's files with its own.
std::vector<int> HoldingTwoArchives(const TBackupFixtureState& backup, const TBackupArchiveRecord& first) {
    const int second =
        TAppDB::AddBackupArchive(backup.sVmx, first.ScheduleID, bsSuccess, first.Volume, first.TargetPath,
                                 first.iType, first.TotalSize, IncMilliSeconds(Now(), 1));
    TAppDB::SetBackupArchiveState(second, bsSuccess, first.Info);
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(first.ID))
        TAppDB::AddFileToArchiveDetails(second, line.ID, line.FileName, line.FileSize, line.Hash);
    return {first.ID, second};
}

// The slot's folder holds archives however their rows spell it, and however many an earlier release left
// there: the next run removes every one of them first and marks it deleted, so that the new archive is the
// only one left to restore; a later launch leaves the removed rows as they are.
TEST_P(RotationSlotOldArchivesTest, EveryOldArchiveOfTheSlotGoesFirst) {
    ASSERT_NO_FATAL_FAILURE(RunScheduled(0));
    const TBackupArchiveRecord first = TAppDB::BARecordforArchiveID(1);
    ASSERT_TRUE(first.Info.starts_with("Finished")) << first.Info;
    const std::vector<int> old = GetParam().prepare(backup, first);
    WriteFileText(fs::path(backup.sVmx).parent_path().string() + "/Win 10.nvram",
                  "changed since the first run");

    ASSERT_NO_FATAL_FAILURE(RunScheduled(1));
    ASSERT_EQ(backup.LastArchiveID(), old.back() + 1);
    EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"BackupArchive\" WHERE \"Deleted\" = 'N'"), 1);
    ExpectNewestRestores(1);
    for (const int id : old) {
        const TBackupArchiveRecord removed = TAppDB::BARecordforArchiveID(id);
        EXPECT_TRUE(MarkedDeleted(id)) << id;
        EXPECT_EQ(removed.Status, bsDeleted) << id;
        EXPECT_EQ(removed.Info, "Removed by the rotation of its slot") << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, RotationSlotOldArchivesTest,
                         ::testing::Values(TSlotCase{"ReachedByAnotherPath", ReachedByAnotherPath},
                                           TSlotCase{"HoldingTwoArchives", HoldingTwoArchives}),
                         [](const ::testing::TestParamInfo<TSlotCase>& param) {
                             return std::string(param.param.label);
                         });

// Where the rotation's removal of the old archive is cut short by a kill, and what the disk holds then.
struct TRemovalCut {
    const char* label;
    bool bBeforeTheSecondFile; // killed as its second file row's file is about to go, else once it is emptied
    bool bFirstFileBack;       // the first file row's file is put back before the recovery
};

void PrintTo(const TRemovalCut& c, std::ostream* os) {
    *os << c.label;
}

class RotationRemovalCutShortTest : public RotationSlotTest,
                                    public ::testing::WithParamInterface<TRemovalCut> {};

// The worker killed while the rotation removes the old archive: its row said so before anything went, so
// the recovery finds it and records the run as interrupted. When nothing of the old archive is left, it is
// marked deleted; when some of it stays, its row says its removal was cut short and what stays, and it
// offers no restore. Either way the next run fills the slot.
TEST_P(RotationRemovalCutShortTest, TheRecoveryRecordsWhatIsLeft) {
    const TRemovalCut& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(RunScheduled(0));
    const TBackupArchiveRecord old = TAppDB::BARecordforArchiveID(1);
    const TBackupArchiveDetailList files = TAppDB::BackupArchiveDetailsList(old.ID);
    ASSERT_GE(files.size(), 2u);
    const TChildResult queued = backup.RunWorker(1, 0, IncMilliSeconds(Due(1), -1000));
    ASSERT_EQ(queued.iExitCode, 0) << queued.sOutput;

    TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10, IncMilliSeconds(Due(1), 1000));
    std::string stays;
    if (c.bBeforeTheSecondFile) {
        knobs.sStallFile = StoredFileName(files[1].FileName);
        ASSERT_TRUE(KilledAtStalledFile(backup.db.sandbox, knobs, cWaitSeconds));
        EXPECT_FALSE(fs::exists(old.TargetPath + StoredFileName(files[0].FileName)));
        stays = files[1].FileName;
    } else {
        ASSERT_TRUE(KilledAtStep(backup.db.sandbox, knobs, TStepHold::cArchiveEmptied, cWaitSeconds));
    }
    EXPECT_EQ(TAppDB::BARecordforArchiveID(old.ID).Status, bsDeleted) << "the row says so first";
    EXPECT_FALSE(MarkedDeleted(old.ID));
    if (c.bFirstFileBack) {
        WriteFileText(old.TargetPath + StoredFileName(files[0].FileName), "put back");
        stays = files[0].FileName;
    }

    const TChildResult recovery = backup.RunWorker(1, 0, IncMilliSeconds(Due(1), 2000));
    ASSERT_EQ(recovery.iExitCode, 0) << recovery.sOutput;
    EXPECT_EQ(LastOutcome(), std::string("8,2,0,") + cInterruptedInfo);
    EXPECT_EQ(backup.LastArchiveID(), old.ID);
    const TBackupArchiveRecord removed = TAppDB::BARecordforArchiveID(old.ID);
    if (stays.empty()) {
        EXPECT_TRUE(MarkedDeleted(old.ID));
        EXPECT_EQ(removed.Status, bsDeleted);
        EXPECT_EQ(removed.Info, "Deleted");
        EXPECT_FALSE(fs::exists(old.TargetPath));
    } else {
        EXPECT_FALSE(MarkedDeleted(old.ID));
        EXPECT_EQ(removed.Status, bsFailed);
        EXPECT_EQ(removed.Info, "Its removal was cut short: " + stays + " stays.");
        EXPECT_TRUE(TAppDB::ValidateBackupArchive(old.ID).err);
    }

    ASSERT_NO_FATAL_FAILURE(RunScheduled(2));
    EXPECT_TRUE(MarkedDeleted(old.ID));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(backup.LastArchiveID()).TargetPath, old.TargetPath);
    ExpectNewestRestores(2);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RotationRemovalCutShortTest,
                         ::testing::Values(TRemovalCut{"OnceItsArchiveIsEmptied", false, false},
                                           TRemovalCut{"OnceEmptiedWithAFilePutBack", false, true},
                                           TRemovalCut{"BeforeItsSecondFileGoes", true, false}),
                         [](const ::testing::TestParamInfo<TRemovalCut>& param) {
                             return std::string(param.param.label);
                         });

} // namespace
