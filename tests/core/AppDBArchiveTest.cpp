/*
 * Tests the backup archive tables through TAppDB: adding an archive row for a registered machine,
 * the per-file detail rows and their digests, the running progress counters, lookups for rotation,
 * start time and folder, and comments and compression state. It also covers the checks that
 * explain why an archive can't be opened. Each test builds its own TDatabaseFixtureState. Log
 * lines from DbLog are compared word for word, so their wording is part of what is checked. SetUp
 * registers one machine, which is VMID 1, and Add records an on-demand archive of 3 MiB for it at
 * a fixed millisecond start.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class AppDBArchiveTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    const std::string vmx = "/Users/me/VMs/Win 10.vmwarevm/Win 10.vmx";
    // The parse must succeed: the optional is dereferenced unchecked.
    const TDateTime start = *ISOToDateTime("2024-03-01T14:05:09.123");

    void SetUp() override { TAppDB::AddVirtualMachine("uuid", vmx, "Win 10", false); }
    // The size is 1'048'576 × 3 = 3'145'728 bytes, which the log shows as "3 MB".
    int Add(const std::string& target = "/Volumes/B/Tolvane/Archive/h/vm/OnDemand/x/",
            TBackupStatus status = bsRunning) {
        return TAppDB::AddBackupArchive(vmx, 0, status, "/Volumes/B", target, stOnDemand, 1'048'576ull * 3,
                                        start);
    }
};

TEST_F(AppDBArchiveTest, AddedRowReadsBackWithItsDefaults) {
    const int id = Add();
    ASSERT_GT(id, 0);
    const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(id);
    EXPECT_EQ(r.ID, id);
    EXPECT_EQ(r.BackupDateTime, "2024-03-01T14:05:09.123");
    EXPECT_EQ(r.VMID, 1);
    EXPECT_EQ(r.Status, bsRunning);
    EXPECT_EQ(r.iType, stOnDemand);
    // The source is the folder holding the vmx file, kept with its trailing slash.
    EXPECT_EQ(r.SourcePath, "/Users/me/VMs/Win 10.vmwarevm/");
    EXPECT_EQ(r.TotalSize, 3'145'728u);
    EXPECT_EQ(r.ProcessedSize, 0u);
    EXPECT_EQ(r.FileSize, 0u);
    EXPECT_EQ(r.CompressedSize, 0u);
    EXPECT_FALSE(r.bCompressed);
    const auto log = db.DbLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Total Size = 3 MB"), log.end());
    EXPECT_EQ(log.back(), "New Summary ID = " + std::to_string(id) + " in AddBackupArchive");
}

TEST_F(AppDBArchiveTest, UnknownMachineAddsNoRow) {
    // The machine is found by its exact vmx path. With no match, the call returns -1 before
    // anything is written.
    EXPECT_EQ(TAppDB::AddBackupArchive("/nowhere.vmx", 0, bsRunning, "/V", "/V/t/", 5, 0, start), -1);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM BackupArchive"), 0);
    EXPECT_EQ(db.DbLog().back(), "Unable to find ID for /nowhere.vmx in AddBackupArchive");
}

// The foreign row takes id first + 1, so our second add must return first + 2 and must read back
// with our own target path, not the foreign one.
TEST_F(AppDBArchiveTest, IdentifierIsTheRowJustAddedEvenWhenAnotherProgramAppends) {
    const int first = Add();
    // Another program's row between two of ours must not be taken for ours.
    db.Exec("INSERT INTO BackupArchive (BackupDateTime, VMID, ScheduleID, Type, Status, Volume, TotalSize, "
            "SourcePath, TargetPath) VALUES ('2030-01-01T00:00:00.000', 1, 0, 5, 3, '/o', '0', '/', '/o/')");
    const int second = Add("/Volumes/B/Tolvane/Archive/h/vm/OnDemand/y/");
    EXPECT_EQ(TAppDB::BARecordforArchiveID(second).TargetPath, "/Volumes/B/Tolvane/Archive/h/vm/OnDemand/y/");
    EXPECT_EQ(second, first + 2);
}

// An identifier beyond the range of an int would wrap and name another archive: the row goes again and
// the caller is told -1; a current job whose archive number is out of range names none.
TEST_F(AppDBArchiveTest, IdentifierBeyondItsRangeIsRefused) {
    const int first = Add();
    // The foreign row gets id 2^32 + first - 1, so the next id is 2^32 + first. Cut to a 32-bit
    // int, that is first itself, the archive already recorded.
    db.Exec("INSERT INTO BackupArchive (ID, BackupDateTime, VMID, Status, TargetPath) VALUES "
            "(4294967296 + " +
            std::to_string(first) + " - 1, 'x', 1, 1, '/o/')");
    EXPECT_EQ(Add("/Volumes/B/Tolvane/Archive/h/vm/OnDemand/y/"), -1);
    EXPECT_EQ(db.DbLog().back(), "The new archive's ID " + std::to_string(4294967296LL + first) +
                                     " is out of range, the archive is not recorded in AddBackupArchive");
    // Only the first archive and the foreign row remain: the out-of-range row was removed again.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM BackupArchive"), 2);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(first).TargetPath, "/Volumes/B/Tolvane/Archive/h/vm/OnDemand/x/");

    // The same wrapping value stored as the current job's archive must not be read as first.
    db.Exec("UPDATE System SET currentJobActive = 'Y', currentJobArchiveID = 4294967296 + " +
            std::to_string(first));
    EXPECT_EQ(TAppDB::readCurrentJob().JobArchiveID, -1);
}

// A file row is written before its copy without a digest; the digest and the size of the copy follow.
TEST_F(AppDBArchiveTest, FileRowGetsItsDigestOnceTheCopyIsWhole) {
    const int id = Add();
    // Announced as 100 bytes with no digest. The digest update then sets the copy's real size of
    // 90 and marks the hash type as 1.
    TAppDB::AddFileToArchiveDetails(id, 1, "disk.vmdk", 100, "");
    TAppDB::UpdateArchiveDetailsDigest(id, 1, 90, "900150983cd24fb0d6963f7d28e17f72");
    const auto list = TAppDB::BackupArchiveDetailsList(id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].FileSize, 90u);
    EXPECT_EQ(list[0].HashType, 1);
    EXPECT_EQ(list[0].Hash, "900150983cd24fb0d6963f7d28e17f72");
    TAppDB::UpdateArchiveDetailsDigest(id, 2, 1, "x");
    EXPECT_EQ(db.DbLog().back(),
              "Unable to find details line " + std::to_string(id) + ",2 in UpdateArchiveDetailsDigest");
}

TEST_F(AppDBArchiveTest, RunningCountersFollowOneFile) {
    const int id = Add();
    // The size is 2^64 - 616, above the signed 64-bit range, so any narrowing of the counters
    // would change it. The call returns 1 for a row found, and 0 for a missing one.
    EXPECT_EQ(TAppDB::UpdateBackupArchiveProcessingFile(id, "disk.vmdk", 18'446'744'073'709'551'000ull, true),
              1);
    TAppDB::AddFileToArchiveDetails(id, 1, "disk.vmdk", 18'446'744'073'709'551'000ull, "abc");
    TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(id);
    EXPECT_EQ(r.ProcessingFile, "disk.vmdk");
    EXPECT_EQ(r.FileCount, 1);
    // Adds the current file's size to ProcessedSize and clears the current file and its size.
    TAppDB::IncrementBackupArchiveProcessedSize(id);
    r = TAppDB::BARecordforArchiveID(id);
    EXPECT_EQ(r.ProcessedSize, 18'446'744'073'709'551'000ull);
    EXPECT_EQ(r.ProcessingFile, "");
    EXPECT_EQ(r.FileSize, 0u);
    EXPECT_EQ(TAppDB::UpdateBackupArchiveProcessingFile(id, "second", 5, false), 1);

    // Zeroing clears the processed size and the current file but leaves FileCount as it was.
    TAppDB::BackupArchiveZeroRunningTotals(id);
    r = TAppDB::BARecordforArchiveID(id);
    EXPECT_EQ(r.ProcessedSize, 0u);
    EXPECT_EQ(r.ProcessingFile, "");
    EXPECT_EQ(r.FileCount, 1);
}

TEST_F(AppDBArchiveTest, DetailLinesStopAtTheFirstGapAndKeepHashesOnlyWhenGiven) {
    const int id = Add();
    TAppDB::AddFileToArchiveDetails(id, 1, "a.vmx", 10, "900150983cd24fb0d6963f7d28e17f72");
    TAppDB::AddFileToArchiveDetails(id, 2, "b.nvram", 20, "");
    TAppDB::AddFileToArchiveDetails(id, 4, "d.log", 40, "x");
    TAppDB::AddFileToArchiveDetails(id, 0, "never", 1, "x");
    EXPECT_EQ(db.DbLog().back(), "Error: adding file never to the archive database.");
    const auto list = TAppDB::BackupArchiveDetailsList(id);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].HashType, 1);
    EXPECT_EQ(list[1].HashType, 0);
    EXPECT_EQ(list[1].Hash, "");
    // The empty digest is stored as an empty text in the second detail row written.
    EXPECT_EQ(db.QueryText("SELECT Hash FROM BackupArchiveDetails WHERE ID = 2"), "");
}

// Each call on the missing archive 99 logs under its own function's name. The record read logs as
// BackupLocationforArchiveID and returns ID -1, and the details call logs the id,line pair.
TEST_F(AppDBArchiveTest, MissingRowsAreLoggedInTheirOwnWords) {
    TAppDB::UpdateBackupArchive(99, bsSuccess, start, "Finished");
    TAppDB::UpdateBackupArchiveTotalSize(99, 1);
    TAppDB::IncrementBackupArchiveProcessedSize(99);
    EXPECT_EQ(TAppDB::UpdateBackupArchiveProcessingFile(99, "f", 1, true), 0);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(99).ID, -1);
    TAppDB::markBackupArchiveDetailsDeleted(99, 3);
    const auto log = db.DbLog();
    const std::vector<std::string> expected = {
        "Unable to find Summary ID for 99 in UpdateBackupArchive",
        "Unable to find Summary ID for 99 in UpdateBackupArchiveTotalSize",
        "Unable to find Summary ID for 99 in UpdateBackupArchiveProcessedSize",
        "Unable to find Summary ID for 99 in UpdateBackupArchiveProcessingFile",
        "Unable to find Summary ID for 99 in BackupLocationforArchiveID",
        "Unable to find details line 99,3 in markBackupArchiveDetailsDeleted"};
    ASSERT_GE(log.size(), expected.size());
    // Only the last six log lines are compared, in call order.
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(expected.size()), log.end()), expected);
}

TEST_F(AppDBArchiveTest, RotationAndStartTimeLookups) {
    const std::string slot = "/Volumes/B/Tolvane/Archive/h/vm/Week/s1/1/";
    const int older = Add(slot);
    Add(slot);
    Add(slot + "01/");
    // The rows in the slot's folder as it is spelled, whatever their machine, and every row of the slot's
    // machine and schedule type, however spelled, not marked deleted.
    EXPECT_EQ(TAppDB::ArchiveIDsForRotation(2, stDayOfWeek, slot), (std::vector<int>{older, older + 1}));
    EXPECT_EQ(TAppDB::ArchiveIDsForRotation(1, stOnDemand, "/t/"),
              (std::vector<int>{older, older + 1, older + 2}));
    TAppDB::markBackupArchiveDeleted(older);
    EXPECT_EQ(TAppDB::ArchiveIDsForRotation(2, stDayOfWeek, slot), std::vector<int>{older + 1});
    // Machine 1 with another schedule type, or the on-demand type for another machine, matches
    // nothing: both must agree.
    EXPECT_EQ(TAppDB::ArchiveIDsForRotation(1, stDayOfWeek, "/t/"), std::vector<int>{});
    EXPECT_EQ(TAppDB::ArchiveIDsForRotation(2, stOnDemand, "/t/"), std::vector<int>{});

    // Two archives of one machine may start a moment apart: only the exact start names an archive.
    EXPECT_EQ(TAppDB::findArchiveIDforVMIDandStartTime(1, start), older);
    // A start 1 ms later or earlier names no archive, so the comparison keeps milliseconds.
    EXPECT_EQ(TAppDB::findArchiveIDforVMIDandStartTime(1, IncMilliSeconds(start, 1)), -1);
    EXPECT_EQ(TAppDB::findArchiveIDforVMIDandStartTime(1, IncMilliSeconds(start, -1)), -1);
    EXPECT_EQ(TAppDB::findArchiveIDforVMIDandStartTime(2, start), -1);

    // A folder stays named by its archives when they are deleted; written with or without the last "/".
    EXPECT_EQ(TAppDB::findArchiveIDforTargetPath(slot), older);
    // Of the two rows in the slot, the first added is returned.
    EXPECT_EQ(TAppDB::findArchiveIDforTargetPath(slot.substr(0, slot.size() - 1)), older);
    // The parent folder of the slot is not matched by prefix.
    EXPECT_EQ(TAppDB::findArchiveIDforTargetPath("/Volumes/B/Tolvane/Archive/h/vm/Week/s1/"), -1);
}

TEST_F(AppDBArchiveTest, CommentsCompressStateAndDuration) {
    const int id = Add();
    // A semicolon, both quote marks and a newline come back unchanged.
    TAppDB::updateBackupArchiveComments(id, "before the upgrade; \"quoted\"\nsecond line");
    EXPECT_EQ(TAppDB::BACommentforArchiveID(id), "before the upgrade; \"quoted\"\nsecond line");
    TAppDB::updateBackupArchiveCompressState(id, "x.zip", true, 12345);
    const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(id);
    EXPECT_TRUE(r.bCompressed);
    EXPECT_EQ(r.ZipFileName, "x.zip");
    EXPECT_EQ(r.CompressedSize, 12345u);
    // The start is 61.5 s ago, plus the moment the call takes, and the duration reads 61: the
    // fraction of a second is dropped, not rounded.
    TAppDB::UpdateBackupArchive(id, bsSuccess, IncMilliSeconds(Now(), -61'500), "Finished");
    EXPECT_EQ(TAppDB::BARecordforArchiveID(id).Duration, 61);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(id).Info, "Finished");
}

TEST_F(AppDBArchiveTest, DamagedSizeReadsAsZeroWithALogLine) {
    const int id = Add();
    // A size column that isn't a number reads as 0 and is reported in the log.
    db.Exec("UPDATE BackupArchive SET TotalSize = 'lots' WHERE ID = " + std::to_string(id));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(id).TotalSize, 0u);
    EXPECT_NE(db.DbLog().back().find("Unreadable TotalSize"), std::string::npos);
}

TEST_F(AppDBArchiveTest, Validation) {
    const std::string volume = db.core.temp.Path() + "/vol";
    const std::string folder = volume + "/Tolvane/Archive/h/vm/OnDemand/x/";
    auto addWith = [&](TBackupStatus status, const std::string& target) {
        return TAppDB::AddBackupArchive(vmx, 0, status, volume, target, stOnDemand, 0, start);
    };
    const int good = addWith(bsSuccess, folder);
    TAppDB::AddFileToArchiveDetails(good, 1, "Win 10.vmx", 1, "h");
    TAppDB::AddFileToArchiveDetails(good, 2, "backupSnapshot/Win 10.vmx", 1, "h");
    TAppDB::AddFileToArchiveDetails(good, 3, "disk.vmdk", 1, "h");

    // The checks go from the outside in: first the volume, then the archive folder, then its
    // files.
    EXPECT_EQ(TAppDB::ValidateBackupArchive(good).Warning,
              "Unable to open backup archive at: " + volume + " Is your disk mounted?");
    fs::create_directories(volume);
    EXPECT_EQ(TAppDB::ValidateBackupArchive(good).Warning,
              "Unable to open backup archive at: " + folder +
                  " Your backup might have been deleted or moved.");
    fs::create_directories(folder);
    // Both vmx lines are checked under their tvx name. "backupSnapshot/Win 10.vmx" also maps to
    // "Win 10.tvx", so this one file answers both lines, and only disk.vmdk is missing.
    WriteFileText(folder + "Win 10.tvx", "x");
    TArchiveValid v = TAppDB::ValidateBackupArchive(good);
    EXPECT_TRUE(v.err);
    EXPECT_EQ(v.Warning, "Error - file not found: disk.vmdk in your archive.");
    WriteFileText(folder + "disk.vmdk", "x");
    v = TAppDB::ValidateBackupArchive(good);
    EXPECT_FALSE(v.err);
    EXPECT_EQ(v.Warning, "");

    const struct {
        TBackupStatus status;
        std::string target;
        bool err;
        std::string warning;
    } cases[] = {
        {bsRunning, "", false, ""},
        {bsDeleted, "", false, ""},
        {bsRestored, "", true, "No target path was stored for the backup."},
        {bsFailed, "", true, "An unknown error ocurred, please contact support."},
        {TBackupStatus(0), "", true, "An unknown error ocurred, please contact support."},
    };
    // With no target stored, a running or deleted archive passes. A restored one warns that no
    // path was stored, and a failed one or status 0 gets the generic error.
    for (const auto& c : cases) {
        v = TAppDB::ValidateBackupArchive(addWith(c.status, c.target));
        EXPECT_EQ(v.err, c.err) << c.status;
        EXPECT_EQ(v.Warning, c.warning) << c.status;
    }
    EXPECT_EQ(TAppDB::ValidateBackupArchive(12345).Warning,
              "An unknown error ocurred, please contact support.");
    // A failed archive whose folder exists reports the Info text stored with its status.
    const int failed = addWith(bsFailed, folder);
    TAppDB::UpdateBackupArchive(failed, bsFailed, start, "Could not copy all files.");
    EXPECT_EQ(TAppDB::ValidateBackupArchive(failed).Warning, "Could not copy all files.");
}

TEST(ArchiveNamesTest, VmxAndTvxNames) {
    // Drops the folder and replaces the extension with .tvx, or appends .tvx when there is none.
    EXPECT_EQ(TAppDB::ShortTvxFromVmx("backupSnapshot/Win 10.vmx"), "Win 10.tvx");
    EXPECT_EQ(TAppDB::ShortTvxFromVmx("noext"), "noext.tvx");
}

} // namespace
