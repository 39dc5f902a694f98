#include "ArchiveJobSupport.h"

#include "UnzipJob.h"
#include "ZipJob.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using UnzipJobTest = ArchiveJobTest;

// The stored names of an archive's files plus "job.metadata", sorted, as a restored folder lists them.
std::vector<std::string> StoredNames(const TArchiveFixture& archive, bool bWithSnapshots) {
    std::vector<std::string> names = {"job.metadata"};
    for (const TArchiveFixtureFile& file : archive.Files()) {
        const std::string path = archive.StoredPath(file.sRowName).substr(archive.Folder().size());
        if (path.find('/') == std::string::npos)
            names.push_back(path);
    }
    if (bWithSnapshots)
        names.push_back("backupSnapshot");
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(UnzipJobTest, CompressedHotArchiveComesBackWithEveryDigest) {
    const TArchiveFixture archive(volume, vmx, HotArchiveFiles("Win 10"));
    ProcessZipJob(Job(jtZip, archive.ID()));
    ASSERT_TRUE(TAppDB::BARecordforArchiveID(archive.ID()).bCompressed);
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));

    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_EQ(ListFolderNames(archive.Folder()), StoredNames(archive, true));
    EXPECT_EQ(ListFolderNames(archive.Folder() + "backupSnapshot").size(), 3u);
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ID());
    EXPECT_EQ(row.Status, 9);
    EXPECT_EQ(row.Info, "Decompressed");
    EXPECT_FALSE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "");
    EXPECT_EQ(row.CompressedSize, 0u);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    const auto rows = LogRows();
    const std::vector<std::string> unzipRows(std::find(rows.begin(), rows.end(), "1,1,0,unzip"), rows.end());
    EXPECT_EQ(unzipRows, (std::vector<std::string>{
                             "1,1,0,unzip", "11,1,1,job.metadata", "11,1,1,Win 10.tvx", "11,1,1,disk.vmdk",
                             "11,1,1,disk-s001.vmdk", "11,1,1,backupSnapshot/Win 10.tvx",
                             "11,1,1,backupSnapshot/Win 10.vmsd",
                             "11,1,1,backupSnapshot/Win 10-Snapshot1.vmem", "8,9,0,Decompressed"}));
    const auto log = SysLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "UnZipping file: backupSnapshot/Win 10.tvx"), log.end());
}

// Names that zip and unzip would read as patterns or options, beside the files those patterns would match.
TEST_F(UnzipJobTest, NamesWithWildcardsAndDashesSurviveTheRoundTrip) {
    const std::string machine = "/VMs/-Lab [2] *?.vmwarevm/-Lab [2] *?.vmx";
    std::vector<TArchiveFixtureFile> files = {
        {"-Lab [2] *?.vmx", "config"},       {"disk[1].vmdk", "bracketed"},
        {"disk1.vmdk", "plain one"},         {"a*b.vmdk", "star"},
        {"axxb.vmdk", "not the star"},       {"c?d.vmdk", "question"},
        {"cxd.vmdk", "not the question"},    {"-d.vmdk", "dash"},
        {"back\\slash.vmdk", "backslash"},   {"backslash.vmdk", "no backslash"},
        {" lead and trail.vmdk ", "blanks"}, {"backupSnapshot/-x[1]*.vmem", "snapshot"}};
    const TArchiveFixture archive(volume, machine, files);
    TjobWorker zip = Job(jtZip, archive.ID());
    zip.sVmx = machine;
    ProcessZipJob(zip);
    ASSERT_EQ(TAppDB::BARecordforArchiveID(archive.ID()).ZipFileName, "-Lab [2] *?.zip");
    ASSERT_EQ(ListFolderNames(archive.Folder()),
              (std::vector<std::string>{"-Lab [2] *?.zip", "job.metadata"}));

    // A decoy whose name the zip file's name matches as a pattern.
    WriteFileText(archive.Folder() + "-Lab 2 xx.zip", "not a zip");
    TjobWorker unzip = Job(jtUnZip, archive.ID());
    unzip.sVmx = machine;
    ProcessUnzipJob(unzip);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID()).Info, "Decompressed");
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    fs::remove(archive.Folder() + "-Lab 2 xx.zip");
    EXPECT_EQ(ListFolderNames(archive.Folder()), StoredNames(archive, true));
}

TEST_F(UnzipJobTest, ArchiveOfAFailedBackupHasNoMetadataAndStillComesOut) {
    const TArchiveFixture archive(volume, vmx, ColdArchiveFiles("Win 10"), "01", false);
    ProcessZipJob(Job(jtZip, archive.ID()));
    ASSERT_EQ(ListFolderNames(archive.Folder()), std::vector<std::string>{"Win 10.zip"});
    // A metadata file put there since stays as it is.
    WriteFileText(archive.Folder() + "job.metadata", "[Job]\nNotes=later\n");
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID()).Info, "Decompressed");
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileText(archive.Folder() + "job.metadata"), "[Job]\nNotes=later\n");
    EXPECT_EQ(ListFolderNames(archive.Folder()), StoredNames(archive, false));
}

TEST_F(UnzipJobTest, MemberMissingFromTheZipKeepsTheZip) {
    const TArchiveFixture archive(volume, vmx, ColdArchiveFiles("Win 10"));
    ProcessZipJob(Job(jtZip, archive.ID()));
    std::string out;
    ASSERT_EQ(TShell::RunTask("/usr/bin/zip", archive.Folder(), {"-q", "-d", "Win 10.zip", "disk.vmdk"}, out),
              0);
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));

    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{"disk.vmdk"});
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk-s001.vmdk")));
    EXPECT_TRUE(fs::exists(archive.Folder() + "Win 10.zip"));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ID());
    EXPECT_TRUE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "Win 10.zip");
    EXPECT_EQ(row.Info, "Decompress failed");
    const auto rows = LogRows();
    EXPECT_EQ(std::vector<std::string>(rows.end() - 4, rows.end()),
              (std::vector<std::string>{"11,1,1,Win 10.tvx", "11,2,1,disk.vmdk unzipped file does not exist.",
                                        "11,1,1,disk-s001.vmdk", "8,2,0,Decompress failed"}));
}

TEST_F(UnzipJobTest, MissingZipOrUnsafeRowsExtractNothing) {
    const TArchiveFixture archive(volume, vmx, ColdArchiveFiles("Win 10"));
    ProcessZipJob(Job(jtZip, archive.ID()));
    fs::rename(archive.Folder() + "Win 10.zip", archive.Folder() + "moved.zip");
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));
    const auto rows = LogRows();
    EXPECT_EQ(std::vector<std::string>(rows.end() - 2, rows.end()),
              (std::vector<std::string>{"11,2,1,Win 10.zip backup source file not found.",
                                        "8,2,0,Decompress failed"}));
    fs::rename(archive.Folder() + "moved.zip", archive.Folder() + "Win 10.zip");

    db.Exec("UPDATE BackupArchiveDetails SET FileName = '../escape.vmdk' WHERE ID = 2");
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));
    EXPECT_EQ(ListFolderNames(archive.Folder()), (std::vector<std::string>{"Win 10.zip", "job.metadata"}));
    EXPECT_EQ(LogRows().back(), "8,2,0,Decompress failed");

    db.Exec("UPDATE BackupArchiveDetails SET FileName = 'disk.vmdk' WHERE ID = 2");
    fs::copy_file(archive.Folder() + "Win 10.zip", archive.Folder() + "../Win 10.zip");
    db.Exec("UPDATE BackupArchive SET ZipFileName = '../Win 10.zip'");
    ProcessUnzipJob(Job(jtUnZip, archive.ID()));
    EXPECT_EQ(ListFolderNames(archive.Folder()), (std::vector<std::string>{"Win 10.zip", "job.metadata"}));

    ProcessUnzipJob(Job(jtUnZip, 99));
    EXPECT_EQ(LogRows().back(), "8,2,0,Decompress failed");
}

} // namespace
