#include "testbed/ChildProcess.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/worker/BackupSupport.h"
#include "tests/support/worker/UserOwnedSandbox.h"

#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void LinkOf(const TTestAccount& account, const std::string& sTarget, const std::string& sLink) {
    fs::create_symlink(sTarget, sLink);
    GiveTree(sLink, account);
}

// The worker as root for a user's sandbox, with the files of root's that a hostile user would aim at.
class UserRightsTest : public TUserOwnedSandboxTest {
protected:
    bool WorkerLogged(const std::string& sLine) const {
        return HasLogMessage(fixture->db.sandbox.WorkerLogFile(), sLine);
    }
};

// What the backup disk says a file is (a setuid or setgid program of root's) never comes back with it.
TEST_F(UserRightsTest, RestoredFilesAreTheUsersAndNeverSetuidOrSetgid) {
    const TSampleArchive archive = Archive(0);
    for (const auto& [name, mode] : {std::pair{"disk-s001.vmdk", 04755}, std::pair{"disk.vmdk", 02755}}) {
        ASSERT_EQ(::lchown(archive.StoredPath(name).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(archive.StoredPath(name).c_str(), mode), 0);
    }
    Queue(archive.ArchiveID, jtRestore, Home() + "/Restores");
    const TChildResult run = RunWorker();
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
    const std::vector<std::string> bundles = ListFolderNames(Home() + "/Restores");
    ASSERT_EQ(bundles.size(), 1u);
    const std::string bundle = Home() + "/Restores/" + bundles[0];
    EXPECT_EQ(OwnerOf(bundle), account->uid);
    EXPECT_EQ(ListFolderNames(bundle).size(), 3u);
    for (const std::string& name : ListFolderNames(bundle)) {
        struct stat st {};
        ASSERT_EQ(::lstat((bundle + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, account->uid) << name;
        EXPECT_EQ(st.st_mode & 06000, 0u) << name;
    }
}

// A zip made by the user: first a link "backupSnapshot" to a folder of root's, then "backupSnapshot/<a file
// of the archive>". Nothing is extracted, and the job says so.
TEST_F(UserRightsTest, ZipWithALinkMemberIsNotExtracted) {
    const TSampleArchive archive = Archive(0, true);
    const std::string base = fixture->db.sandbox.Base();
    const std::string zip = base + "/hostile.zip";
    fs::create_directories(base + "/first");
    fs::create_directory_symlink(rootOnly, base + "/first/backupSnapshot");
    fs::create_directories(base + "/second/backupSnapshot");
    WriteFileText(base + "/second/backupSnapshot/Win 10.vmsd", "written where the link points");
    std::string out;
    ASSERT_EQ(RunChild("/bin/sh", {"-c", "cd '" + base + "/first' && zip -q -y '" + zip +
                                             "' backupSnapshot && cd ../second && zip -q '" + zip +
                                             "' 'backupSnapshot/Win 10.vmsd'"})
                  .iExitCode,
              0);
    for (const auto& [name, bytes] : archive.rows)
        fs::remove(archive.StoredPath(name));
    fs::remove_all(archive.sFolder + "backupSnapshot");
    fs::copy_file(zip, archive.sFolder + "Win 10.zip");
    TAppDB::updateBackupArchiveCompressState(archive.ArchiveID, "Win 10.zip", true, fs::file_size(zip));
    GiveTree(fixture->sVolume, *account);
    Queue(archive.ArchiveID, jtUnZip);
    ASSERT_EQ(RunWorker().iExitCode, 0);

    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Decompress failed");
    EXPECT_FALSE(fs::exists(fs::symlink_status(archive.sFolder + "backupSnapshot")));
    EXPECT_TRUE(fs::exists(archive.sFolder + "Win 10.zip"));
    const std::vector<std::string> rows = fixture->LogRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "11,2,1,Win 10.zip holds backupSnapshot, which is neither a file nor a folder."),
              rows.end());
}

// A tool path in the user's environment file that the user could plant or re-point is never started: the
// tool at its fixed place runs instead.
TEST_F(UserRightsTest, ToolPathsTheUserCouldPlantAreNeverRun) {
    const std::string shared = fixture->db.sandbox.Base() + "/shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string ran = shared + "/ran";
    const std::string planted = shared + "/their-zip";
    WriteScript(planted, "#!/bin/sh\nid -u > '" + ran + "'\nexit 0\n");
    GiveTree(planted, *account);
    LinkOf(*account, "/usr/bin/zip", shared + "/their-link");
    const std::string notThere = shared + "/not-there-yet";

    int day = 0;
    for (const std::string& path : {planted, shared + "/their-link", notThere}) {
        fixture->db.sandbox.WriteEnvironmentFile({{"system/osx.zip", path}});
        const TSampleArchive archive = Archive(day++);
        Queue(archive.ArchiveID, jtZip);
        ASSERT_EQ(RunWorker().iExitCode, 0) << path;
        EXPECT_EQ(Outcome(archive.ArchiveID), "8 Compressed") << path;
        EXPECT_FALSE(fs::exists(ran)) << path;
    }
}

// A machine row whose configuration lies in a folder of root's, or whose bundle is the user's link to
// one: nothing the user could not read reaches the backup disk, and no backup reports success.
TEST_F(UserRightsTest, NothingTheUserCannotReadIsBackedUp) {
    const std::string bundle = victims + "/Secret.vmwarevm";
    fs::create_directories(bundle);
    fs::permissions(bundle, fs::perms::owner_all);
    RootOnlyFile(bundle + "/Secret.vmx", "displayName = \"Secret\"\n# " + cSecret + "\n");
    RootOnlyFile(bundle + "/Secret-flat.vmdk", cSecret);
    LinkOf(*account, bundle, Home() + "/Virtual Machines/Linked.vmwarevm");
    const std::string paths[] = {bundle + "/Secret.vmx",
                                 Home() + "/Virtual Machines/Linked.vmwarevm/Secret.vmx"};
    int n = 0;
    for (const std::string& vmx : paths) {
        ++n;
        TAppDB::AddVirtualMachine("56 4d 00 00 00 00 00 0" + std::to_string(n), vmx,
                                  "Secret " + std::to_string(n), false);
        TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), -60'000 + n));
    }
    ASSERT_EQ(RunWorker().iExitCode, 0);

    // Both backups end, and both fail.
    const std::vector<std::string> rows = fixture->LogRows();
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("8,2,"); }),
        2);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("8,1,"); }),
        0);
    EXPECT_EQ(fixture->db.QueryInt("SELECT count(*) FROM BackupArchive WHERE Status = 1"), 0);
    EXPECT_FALSE(AnyFileHolds(fixture->sVolume, cSecret));
}

// A link the user put in an archive folder in place of an archived file is not packed: zip would pack
// what it points at.
TEST_F(UserRightsTest, LinkInAnArchiveFolderIsNeverPacked) {
    const TSampleArchive archive = Archive(0);
    const std::string disk = archive.StoredPath("disk-s001.vmdk");
    fs::remove(disk);
    LinkOf(*account, secret, disk);
    Queue(archive.ArchiveID, jtZip);
    ASSERT_EQ(RunWorker().iExitCode, 0);

    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Compress failed");
    EXPECT_FALSE(fs::exists(archive.sFolder + "Win 10.zip"));
    EXPECT_TRUE(fs::is_symlink(disk));
    EXPECT_FALSE(AnyFileHolds(fixture->sVolume, cSecret));
}

// An archive folder swapped for the user's link to a folder of root's holding files of the same names is
// not deleted through; a restore into a folder only root may write in makes nothing there.
TEST_F(UserRightsTest, DeleteAndRestoreNeverReachIntoRootsFolders) {
    const TSampleArchive swapped = Archive(0);
    const std::string decoy = victims + "/decoy";
    fs::create_directories(decoy);
    for (const auto& entry : fs::directory_iterator(swapped.sFolder))
        fs::copy(entry.path(), decoy / entry.path().filename());
    const std::string folder = swapped.sFolder.substr(0, swapped.sFolder.size() - 1);
    fs::rename(folder, folder + ".moved");
    LinkOf(*account, decoy, folder);
    Queue(swapped.ArchiveID, jtDelete);
    const TSampleArchive restored = Archive(1);
    Queue(restored.ArchiveID, jtRestore, rootOnly);
    ASSERT_EQ(RunWorker().iExitCode, 0);

    EXPECT_EQ(Outcome(swapped.ArchiveID), "2 Errors while Deleting");
    EXPECT_EQ(Outcome(restored.ArchiveID), "2 Restore failed, unable to create the restore folder.");
}

// With DEBUG the worker's lines go to the user's log folder, written with the user's rights: neither a
// folder of root's named in the environment file nor a link in place of the log folder gets a file.
TEST_F(UserRightsTest, DebugLogNeverLandsInRootsFolders) {
    const std::string rootLogs = victims + "/logs";
    fs::create_directories(rootLogs);
    fixture->db.sandbox.WriteEnvironmentFile({{"base/tolvane.UserAppLogPath", rootLogs + "/"}});
    // Jobs, so that the worker has lines to write; each is done and records its outcome all the same.
    const TSampleArchive first = Archive(0);
    Queue(first.ArchiveID, jtDelete);
    ASSERT_EQ(RunWorker({"DEBUG"}, 2).iExitCode, 0);
    EXPECT_EQ(Outcome(first.ArchiveID), "5 Deleted");

    fixture->db.sandbox.WriteEnvironmentFile();
    const std::string userLogs = fixture->db.sandbox.UserLogPath();
    fs::remove_all(userLogs);
    LinkOf(*account, rootLogs, userLogs.substr(0, userLogs.size() - 1));
    const TSampleArchive second = Archive(1);
    Queue(second.ArchiveID, jtDelete);
    const TChildResult run = RunWorker({"DEBUG"}, 2);
    EXPECT_EQ(run.iExitCode, 0);
    EXPECT_EQ(Outcome(second.ArchiveID), "5 Deleted");
    EXPECT_TRUE(fs::is_empty(rootLogs));
    // The lines that found no file went to standard error.
    EXPECT_NE(run.sOutput.find("Debugging.log cannot be created"), std::string::npos) << run.sOutput;
}

// The database says what the worker does in the user's places, so it must be the folder owner's: a
// database that names another desktop user gets its jobs refused, one of another owner stops the worker.
TEST_F(UserRightsTest, DatabaseOfAnotherUserIsNotActedOn) {
    const TSampleArchive archive = Archive(0);
    TAppDB::SystemSetUserID("root", "root", "");
    Queue(archive.ArchiveID, jtDelete);
    ASSERT_EQ(RunWorker().iExitCode, 0);
    const std::string refused =
        "Refused: the database names the user root, but its folder belongs to " + account->sName + ".";
    EXPECT_EQ(Outcome(archive.ArchiveID), "2 " + refused);
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});

    // A backup asked for on the command line is refused the same way, and nothing reaches the disk.
    const auto disk = TreeState(fixture->sVolume);
    ASSERT_EQ(RunWorker({"backupnow=" + fixture->sVmx}).iExitCode, 0);
    const std::vector<std::string> rows = fixture->LogRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,2,0," + refused), 2);
    EXPECT_EQ(fixture->LastArchiveID(), archive.ArchiveID);
    EXPECT_TRUE(TreeState(fixture->sVolume) == disk) << "the backup disk changed";

    ASSERT_EQ(::lchown(fixture->db.sandbox.DatabasePath().c_str(), 0, 0), 0);
    const TChildResult run = RunWorker();
    EXPECT_NE(run.iExitCode, 0);
    EXPECT_TRUE(
        WorkerLogged("Error: Database does not belong to the owner of its folder, stopping tolvaneWorker."));
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
}

// The owner's own work goes as before: back up, compress, decompress, restore and delete, every file the
// worker makes the owner's.
TEST_F(UserRightsTest, OwnersJobsRunWithTheOwnersRights) {
    fixture->QueueOnDemandBackup();
    ASSERT_EQ(RunWorker({}, 2).iExitCode, 0);
    const int id = fixture->LastArchiveID();
    ASSERT_EQ(Outcome(id), "1 Finished");
    const std::string folder = TAppDB::BARecordforArchiveID(id).TargetPath;
    TBackupFixtureState::ExpectRowsMatchTheCopies(id);
    for (const auto& entry : fs::recursive_directory_iterator(fixture->sVolume + "/Tolvane/Archive"))
        EXPECT_EQ(OwnerOf(entry.path().string()), account->uid) << entry.path();

    Queue(id, jtZip);
    ASSERT_EQ(RunWorker({}, 2).iExitCode, 0);
    EXPECT_EQ(Outcome(id), "8 Compressed");
    Queue(id, jtUnZip);
    Queue(id, jtRestore, Home() + "/Restores");
    ASSERT_EQ(RunWorker({}, 3).iExitCode, 0);
    EXPECT_EQ(Outcome(id), "6 Restored");
    TBackupFixtureState::ExpectRowsMatchTheCopies(id);
    for (const auto& entry : fs::recursive_directory_iterator(Home() + "/Restores"))
        EXPECT_EQ(OwnerOf(entry.path().string()), account->uid) << entry.path();

    Queue(id, jtDelete);
    ASSERT_EQ(RunWorker({}, 2).iExitCode, 0);
    EXPECT_EQ(Outcome(id), "5 Deleted");
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
