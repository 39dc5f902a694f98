/*
 * Runs ProcessDeleteJob on sample archives that the ArchiveJobTest fixture writes to its volume
 * and database. Each case then checks what is left on disk, how many BackupArchiveDetails rows
 * DeletedRows counts, the archive row's status and info, and the activity rows and SysLog lines.
 * Some cases first compress the archive with ProcessZipJob, or make one entry undeletable with
 * TUndeletableFile; when the immutable flag cannot be set, REQUIRE_OR_SKIP skips the case. The
 * outcome is "Deleted" only when nothing of the archive is left.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/UndeletableFile.h"
#include "tests/support/worker/ArchiveJobSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"
#include "worker/archivejobs/DeleteJob.h"
#include "worker/archivejobs/ZipJob.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

using DeleteJobTest = ArchiveJobTest;

// jobmetadata.ini is put in the folder and the folder still goes, so that name is removed along
// with the archive's files.
TEST_F(DeleteJobTest, PlainArchiveGoesWithItsFolderAndEveryRowIsMarked) {
    const TSampleArchive archive = WriteSampleArchive(HotArchiveSpec(volume, vmx));
    WriteFileText(archive.sFolder + "jobmetadata.ini", "old");
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));

    EXPECT_FALSE(fs::exists(archive.sFolder));
    // Only the archive's folder goes; its parent OnDemand folder stays.
    EXPECT_TRUE(fs::is_directory(volume + "/Tolvane/Archive/host/Win 10.vmwarevm/OnDemand"));
    EXPECT_EQ(DeletedRows(archive.ArchiveID), 6);
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ArchiveID));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_EQ(row.Status, bsDeleted);
    EXPECT_EQ(row.Info, "Deleted");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    // The rows are one start row, one row per stored file in the archive's order, and one outcome
    // row. In the failing cases below, the same kinds of rows carry 2 in the second field where
    // these carry 1.
    std::vector<std::string> expected = {"1,1,0,delete"};
    for (const auto& [name, bytes] : archive.rows)
        expected.push_back("6,1,1," + name);
    expected.push_back("8,1,0,Deleted");
    EXPECT_EQ(LogRows(), expected);

    // The job's log block is framed: a blank bar and a dashed bar, each 75 columns between pipes,
    // come right before the title, and the log ends with the same pair followed by an empty line.
    const std::string bar = "|" + std::string(75, ' ') + "|";
    const std::string dash = "|" + std::string(75, '-') + "|";
    const std::vector<std::string> log = SysLog();
    const auto title = std::find(log.begin(), log.end(), "Starting Delete Job");
    // Guards the title - 2 range below, which needs two lines before the title.
    ASSERT_GE(title - log.begin(), 2);
    EXPECT_EQ(std::vector<std::string>(title - 2, title), (std::vector<std::string>{bar, dash}));
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), (std::vector<std::string>{bar, dash, ""}));
}

// Zipping leaves 3 detail rows here, all of them marked, and the zip goes along with the folder.
TEST_F(DeleteJobTest, CompressedArchiveLosesItsZipAndFolder) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    ASSERT_TRUE(fs::exists(archive.sFolder + "Win 10.zip"));
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));
    EXPECT_FALSE(fs::exists(archive.sFolder));
    EXPECT_EQ(DeletedRows(archive.ArchiveID), 3);
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ArchiveID));
    EXPECT_EQ(LogRows().back(), "8,1,0,Deleted");
}

TEST_F(DeleteJobTest, FileThatStaysStopsTheDeletion) {
    const TSampleArchive archive = WriteSampleArchive(HotArchiveSpec(volume, vmx));
    TUndeletableFile stuck(archive.StoredPath("disk.vmdk"));
    REQUIRE_OR_SKIP(stuck.Set(), cNeedsImmutableFlag);
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));

    EXPECT_FALSE(fs::exists(archive.StoredPath("Win 10.vmx")));
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk.vmdk")));
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk-s001.vmdk")));
    EXPECT_FALSE(fs::exists(archive.sFolder + "backupSnapshot"));
    EXPECT_TRUE(fs::exists(archive.sFolder + "job.metadata"));
    // Only the .vmx's row counts as deleted, and the syslog names the stuck file by its full path.
    EXPECT_EQ(DeletedRows(archive.ArchiveID), 1);
    EXPECT_FALSE(ArchiveMarkedDeleted(archive.ArchiveID));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, "Errors while Deleting");
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,delete", "6,1,1,Win 10.vmx", "6,2,1,disk.vmdk",
                                                   "8,2,0,Errors while Deleting"}));
    const auto log = SysLog();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Error: Unable to delete file " + archive.StoredPath("disk.vmdk")),
        log.end());
}

// When the zip itself stays, no detail row is marked, the status becomes bsFailed and the failure
// row names the zip.
TEST_F(DeleteJobTest, ZipThatStaysIsNotReportedAsDeleted) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    TUndeletableFile stuck(archive.sFolder + "Win 10.zip");
    REQUIRE_OR_SKIP(stuck.Set(), cNeedsImmutableFlag);
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));

    EXPECT_TRUE(fs::exists(archive.sFolder + "job.metadata"));
    EXPECT_EQ(DeletedRows(archive.ArchiveID), 0);
    EXPECT_FALSE(ArchiveMarkedDeleted(archive.ArchiveID));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Status, bsFailed);
    const auto rows = LogRows();
    EXPECT_EQ(std::vector<std::string>(rows.end() - 2, rows.end()),
              (std::vector<std::string>{"6,2,1,Win 10.zip", "8,2,0,Errors while Deleting"}));
}

// What the archive's own jobs made goes, in whichever form it is there and whatever a job cut short left of
// its work; what the archive did not make stays, and the outcome names it (the first few names, then a
// count). "Deleted" means nothing of the archive is left: an own file or a folder that stays fails the
// deletion, and the archive can be deleted again.
TEST_F(DeleteJobTest, EverythingTheArchiveMadeGoesAndNothingElse) {
    const auto nothing = [](const TSampleArchive&) {};
    const struct {
        const char* what;
        std::function<void(const TSampleArchive&)> arrange;
        std::vector<std::string> stays; // in the folder afterwards; empty: the folder is gone unless stuck
        std::string info;
        // Empty means nothing is made undeletable. ".." appended to the folder path, which ends in
        // a slash, names its parent, so the emptied folder cannot be removed from it.
        std::string stuck = {}; // made undeletable, relative to the archive folder (".." keeps it)
    } cases[] = {
        {"what jobs cut short left", WriteJobLeftovers, {}, "Deleted"},
        {"a plain archive whose row still names its zip",
         [&](const TSampleArchive& a) {
             // The row names a zip while the files are still loose; both forms go.
             WriteFileText(a.sFolder + "Win 10.zip", "zip");
             db.Exec("UPDATE BackupArchive SET ZipFileName = 'Win 10.zip' WHERE ID = " +
                     std::to_string(a.ArchiveID));
         },
         {},
         "Deleted"},
        {"a zip with its files beside it",
         [&](const TSampleArchive& a) {
             // Unzipping beside the zip leaves both the zip and its extracted files, and all of it
             // goes.
             ProcessZipJob(Job(jtZip, a.ArchiveID));
             std::string out;
             ASSERT_EQ(TShell::RunTask("/usr/bin/unzip", a.sFolder, {"-o", "-q", "Win 10.zip"}, out), 0);
         },
         {},
         "Deleted"},
        // Named like a temporary of the archive's but for the length of its random part, or like zip's
        // temporary but for its mode.
        {"the user's own files",
         [](const TSampleArchive& a) {
             // Six foreign names stay; the info lists the first five and counts the rest as "and 1
             // more".
             for (const char* name :
                  {"include.lst.old", "job.metadata.bak", "notes.txt", "photo.jpg", "todo.txt"})
                 WriteFileText(a.sFolder + name, "mine");
             WriteFileText(a.sFolder + "zipfiles", "mine, made with mode 644");
         },
         {"include.lst.old", "job.metadata.bak", "notes.txt", "photo.jpg", "todo.txt", "zipfiles"},
         "Deleted; the folder keeps what the archive did not make: include.lst.old, job.metadata.bak, "
         "notes.txt, photo.jpg, todo.txt and 1 more"},
        {"a leftover that stays",
         WriteJobLeftovers,
         {"include.lst.Ab3dEf6hIj9l"},
         "Errors while Deleting",
         "include.lst.Ab3dEf6hIj9l"},
        {"a metadata file that stays", nothing, {"job.metadata"}, "Errors while Deleting", "job.metadata"},
        {"an emptied folder its parent keeps", nothing, {}, "Errors while Deleting", ".."},
    };
    // Each case writes its own archive through LaterBackup with the next slot number.
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSampleArchive archive = WriteSampleArchive(LaterBackup(ColdArchiveSpec(volume, vmx), ++slot));
        c.arrange(archive);
        // The TUndeletableFile is built in every case, but Set is called only when a name is
        // given.
        const bool bStuck = !c.stuck.empty();
        TUndeletableFile stuck(archive.sFolder + c.stuck);
        if (bStuck)
            REQUIRE_OR_SKIP(stuck.Set(), cNeedsImmutableFlag);
        ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));

        if (bStuck) {
            // What comes after the stuck entry in the folder's order may stay too.
            EXPECT_TRUE(fs::is_directory(archive.sFolder));
            for (const std::string& name : c.stays)
                EXPECT_TRUE(fs::exists(archive.sFolder + name)) << name;
        } else if (c.stays.empty()) {
            EXPECT_FALSE(fs::exists(archive.sFolder));
        } else {
            // An exact list: the folder holds the user's files and nothing the archive made.
            EXPECT_EQ(ListFolderNames(archive.sFolder), c.stays);
        }
        EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, c.info);
        // The archive is marked deleted exactly when nothing was made undeletable.
        EXPECT_EQ(ArchiveMarkedDeleted(archive.ArchiveID), !bStuck);
        if (bStuck) {
            // The activity row names what stayed: the file, or else the folder.
            const auto rows = LogRows();
            // rows.size() - 2 skips the outcome row at the end. The ".." case has no stays, so the
            // folder path is expected there.
            EXPECT_EQ(rows[rows.size() - 2],
                      "6,2,1," + (c.stays.empty() ? archive.sFolder : c.stays.front()));
        }
    }
}

TEST_F(DeleteJobTest, ArchiveWithoutFileRowsStillRecordsItsOutcome) {
    // Built with only volume and vmx set, so there are no detail rows and the log holds no
    // per-file row.
    const TSampleArchive archive = WriteSampleArchive({.sVolume = volume, .sVmx = vmx});
    // A metadata file left beside it goes too.
    WriteFileText(archive.sFolder + "job.metadata", "[Job]\n");
    fs::create_directories(archive.sFolder + "backupSnapshot");
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));
    EXPECT_FALSE(fs::exists(archive.sFolder));
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ArchiveID));
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,delete", "8,1,0,Deleted"}));

    // No archive row at all: nothing to delete, and the request does not vanish without a trace.
    ProcessDeleteJob(Job(jtDelete, 99));
    EXPECT_EQ(LogRows().back(), "8,2,0,Errors while Deleting");
    // The current-job mark is cleared even though there was nothing to delete.
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

TEST_F(DeleteJobTest, UnsafeNamesAndFoldersDeleteNothing) {
    // A folder outside the volume holds files named like the archive's, to show that none of them
    // is touched.
    const std::string outside = db.core.temp.Path() + "/precious/";
    fs::create_directories(outside);
    WriteFileText(outside + "disk.vmdk", "keep");
    WriteFileText(outside + "Win 10.vmsd", "keep");
    // Edits only detail row 2 of the archive, so one bad name sits among good ones.
    const auto rows = [this](int id, const std::string& set) {
        db.Exec("UPDATE BackupArchiveDetails SET " + set + " WHERE BackupArchiveID = " + std::to_string(id) +
                " AND ID = 2");
    };
    const auto archiveRow = [this](int id, const std::string& set) {
        db.Exec("UPDATE BackupArchive SET " + set + " WHERE ID = " + std::to_string(id));
    };
    const struct {
        const char* what;
        std::function<void(const TSampleArchive&)> spoil;
    } cases[] = {
        {"a name that climbs out",
         [&](const TSampleArchive& a) {
             rows(a.ArchiveID, "FileName = '../../../../../../precious/disk.vmdk'");
         }},
        {"an absolute name",
         [&](const TSampleArchive& a) { rows(a.ArchiveID, "FileName = '" + outside + "disk.vmdk'"); }},
        {"a folder outside the tree",
         [&](const TSampleArchive& a) { archiveRow(a.ArchiveID, "TargetPath = '" + outside + "'"); }},
        {"a folder of another volume",
         [&](const TSampleArchive& a) { archiveRow(a.ArchiveID, "Volume = '/elsewhere'"); }},
        {"a snapshot folder that is a link",
         [&](const TSampleArchive& a) {
             fs::remove_all(a.sFolder + "backupSnapshot");
             // The snapshot folder becomes a link to the outside folder, whose Win 10.vmsd would
             // be removed if the link were followed.
             fs::create_directory_symlink(outside, a.sFolder + "backupSnapshot");
         }},
    };
    int slot = 0;
    for (const auto& c : cases) {
        const TSampleArchive archive = WriteSampleArchive(LaterBackup(HotArchiveSpec(volume, vmx), ++slot));
        c.spoil(archive);
        ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));
        EXPECT_TRUE(fs::exists(outside + "disk.vmdk")) << c.what;
        EXPECT_TRUE(fs::exists(outside + "Win 10.vmsd")) << c.what;
        // The archive's own files stay too: a bad name or folder stops the job before anything is
        // deleted, so no row is marked and the outcome is a failure.
        EXPECT_TRUE(fs::exists(archive.StoredPath("Win 10.vmx"))) << c.what;
        EXPECT_TRUE(fs::exists(archive.sFolder + "job.metadata")) << c.what;
        EXPECT_EQ(DeletedRows(archive.ArchiveID), 0) << c.what;
        EXPECT_FALSE(ArchiveMarkedDeleted(archive.ArchiveID)) << c.what;
        EXPECT_EQ(LogRows().back(), "8,2,0,Errors while Deleting") << c.what;
    }
}

} // namespace
