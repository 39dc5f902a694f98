#include "ArchiveJobSupport.h"

#include "DeleteJob.h"
#include "ZipJob.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

using DeleteJobTest = ArchiveJobTest;

TEST_F(DeleteJobTest, PlainArchiveGoesWithItsFolderAndEveryRowIsMarked) {
    const TArchiveFixture archive(volume, vmx, HotArchiveFiles("Win 10"));
    WriteFileText(archive.Folder() + "jobmetadata.ini", "old");
    ProcessDeleteJob(Job(jtDelete, archive.ID()));

    EXPECT_FALSE(fs::exists(archive.Folder()));
    EXPECT_TRUE(fs::is_directory(volume + "/Tolvane/Archive/host/001/OnDemand"));
    EXPECT_EQ(DeletedRows(archive.ID()), 6);
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ID()));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ID());
    EXPECT_EQ(row.Status, 5);
    EXPECT_EQ(row.Info, "Deleted");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    std::vector<std::string> expected = {"1,1,0,delete"};
    for (const TArchiveFixtureFile& file : archive.Files())
        expected.push_back("6,1,1," + file.sRowName);
    expected.push_back("8,1,0,Deleted");
    EXPECT_EQ(LogRows(), expected);

    const std::string bar = "|" + std::string(75, ' ') + "|";
    const std::string dash = "|" + std::string(75, '-') + "|";
    const std::vector<std::string> log = SysLog();
    const auto title = std::find(log.begin(), log.end(), "Starting Delete Job");
    ASSERT_GE(title - log.begin(), 2);
    EXPECT_EQ(std::vector<std::string>(title - 2, title), (std::vector<std::string>{bar, dash}));
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), (std::vector<std::string>{bar, dash, ""}));
}

TEST_F(DeleteJobTest, CompressedArchiveLosesItsZipAndFolder) {
    const TArchiveFixture archive(volume, vmx, ColdArchiveFiles("Win 10"));
    ProcessZipJob(Job(jtZip, archive.ID()));
    ASSERT_TRUE(fs::exists(archive.Folder() + "Win 10.zip"));
    ProcessDeleteJob(Job(jtDelete, archive.ID()));
    EXPECT_FALSE(fs::exists(archive.Folder()));
    EXPECT_EQ(DeletedRows(archive.ID()), 3);
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ID()));
    EXPECT_EQ(LogRows().back(), "8,1,0,Deleted");
}

TEST_F(DeleteJobTest, FileThatStaysStopsTheDeletion) {
    const TArchiveFixture archive(volume, vmx, HotArchiveFiles("Win 10"));
    TUndeletableFile stuck(archive.StoredPath("disk.vmdk"));
    if (!stuck.Set())
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";
    ProcessDeleteJob(Job(jtDelete, archive.ID()));

    EXPECT_FALSE(fs::exists(archive.StoredPath("Win 10.vmx")));
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk.vmdk")));
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk-s001.vmdk")));
    EXPECT_FALSE(fs::exists(archive.Folder() + "backupSnapshot"));
    EXPECT_TRUE(fs::exists(archive.Folder() + "job.metadata"));
    EXPECT_EQ(DeletedRows(archive.ID()), 1);
    EXPECT_FALSE(ArchiveMarkedDeleted(archive.ID()));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID()).Info, "Errors while Deleting");
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,delete", "6,1,1,Win 10.vmx", "6,2,1,disk.vmdk",
                                                   "8,2,0,Errors while Deleting"}));
    const auto log = SysLog();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Error: Unable to delete file " + archive.StoredPath("disk.vmdk")),
        log.end());
}

TEST_F(DeleteJobTest, ZipThatStaysIsNotReportedAsDeleted) {
    const TArchiveFixture archive(volume, vmx, ColdArchiveFiles("Win 10"));
    ProcessZipJob(Job(jtZip, archive.ID()));
    TUndeletableFile stuck(archive.Folder() + "Win 10.zip");
    if (!stuck.Set())
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";
    ProcessDeleteJob(Job(jtDelete, archive.ID()));

    EXPECT_TRUE(fs::exists(archive.Folder() + "job.metadata"));
    EXPECT_EQ(DeletedRows(archive.ID()), 0);
    EXPECT_FALSE(ArchiveMarkedDeleted(archive.ID()));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID()).Status, 2);
    const auto rows = LogRows();
    EXPECT_EQ(std::vector<std::string>(rows.end() - 2, rows.end()),
              (std::vector<std::string>{"6,2,1,Win 10.zip", "8,2,0,Errors while Deleting"}));
}

TEST_F(DeleteJobTest, ArchiveWithoutFileRowsStillRecordsItsOutcome) {
    const TArchiveFixture archive(volume, vmx, {});
    fs::create_directories(archive.Folder() + "backupSnapshot");
    ProcessDeleteJob(Job(jtDelete, archive.ID()));
    EXPECT_FALSE(fs::exists(archive.Folder()));
    EXPECT_TRUE(ArchiveMarkedDeleted(archive.ID()));
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,delete", "8,1,0,Deleted"}));

    // No archive row at all: nothing to delete, and the request does not vanish without a trace.
    ProcessDeleteJob(Job(jtDelete, 99));
    EXPECT_EQ(LogRows().back(), "8,2,0,Errors while Deleting");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

TEST_F(DeleteJobTest, UnsafeNamesAndFoldersDeleteNothing) {
    const std::string outside = db.core.temp.Path() + "/precious/";
    fs::create_directories(outside);
    WriteFileText(outside + "disk.vmdk", "keep");
    WriteFileText(outside + "Win 10.vmsd", "keep");
    const auto rows = [this](int id, const std::string& set) {
        db.Exec("UPDATE BackupArchiveDetails SET " + set + " WHERE BackupArchiveID = " + std::to_string(id) +
                " AND ID = 2");
    };
    const auto archiveRow = [this](int id, const std::string& set) {
        db.Exec("UPDATE BackupArchive SET " + set + " WHERE ID = " + std::to_string(id));
    };
    const struct {
        const char* what;
        std::function<void(const TArchiveFixture&)> spoil;
    } cases[] = {
        {"a name that climbs out",
         [&](const TArchiveFixture& a) { rows(a.ID(), "FileName = '../../../../../../precious/disk.vmdk'"); }},
        {"an absolute name",
         [&](const TArchiveFixture& a) { rows(a.ID(), "FileName = '" + outside + "disk.vmdk'"); }},
        {"a folder outside the tree",
         [&](const TArchiveFixture& a) { archiveRow(a.ID(), "TargetPath = '" + outside + "'"); }},
        {"a folder of another volume",
         [&](const TArchiveFixture& a) { archiveRow(a.ID(), "Volume = '/elsewhere'"); }},
        {"a snapshot folder that is a link",
         [&](const TArchiveFixture& a) {
             fs::remove_all(a.Folder() + "backupSnapshot");
             fs::create_directory_symlink(outside, a.Folder() + "backupSnapshot");
         }},
    };
    int slot = 0;
    for (const auto& c : cases) {
        const TArchiveFixture archive(volume, vmx, HotArchiveFiles("Win 10"), std::to_string(++slot));
        c.spoil(archive);
        ProcessDeleteJob(Job(jtDelete, archive.ID()));
        EXPECT_TRUE(fs::exists(outside + "disk.vmdk")) << c.what;
        EXPECT_TRUE(fs::exists(outside + "Win 10.vmsd")) << c.what;
        EXPECT_TRUE(fs::exists(archive.StoredPath("Win 10.vmx"))) << c.what;
        EXPECT_TRUE(fs::exists(archive.Folder() + "job.metadata")) << c.what;
        EXPECT_EQ(DeletedRows(archive.ID()), 0) << c.what;
        EXPECT_FALSE(ArchiveMarkedDeleted(archive.ID())) << c.what;
        EXPECT_EQ(LogRows().back(), "8,2,0,Errors while Deleting") << c.what;
    }
}

} // namespace
