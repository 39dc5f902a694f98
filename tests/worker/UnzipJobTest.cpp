/*
 * Runs the decompress job end to end against sample archives from the shared archive fixture. Each
 * test writes an archive, compresses it with the zip job, disturbs the folder, the zip or the
 * database rows, runs the unzip job, and then checks the files on disk, the archive's row, the job
 * log rows and the system log. The tests read an empty RowsNotMatchingTheirFiles result as every
 * file back in place. The cases cover snapshot files, names that look like patterns or options, a
 * missing metadata file, a member missing from the zip, a zip already gone, a zip that cannot be
 * removed, and rows that point outside the archive folder.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/UndeletableFile.h"
#include "tests/support/worker/ArchiveJobSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"
#include "worker/archivejobs/DeleteJob.h"
#include "worker/archivejobs/UnzipJob.h"
#include "worker/archivejobs/ZipJob.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using UnzipJobTest = ArchiveJobTest;

// The stored names of an archive's files plus "job.metadata", sorted, as a restored folder lists them.
std::vector<std::string> StoredNames(const TSampleArchive& archive, bool bWithSnapshots) {
    std::vector<std::string> names = {"job.metadata"};
    for (const auto& [name, bytes] : archive.rows) {
        // Cutting the folder prefix from the stored path leaves the name inside the archive. Names
        // that still hold a slash live in a subfolder, which is listed once, as backupSnapshot,
        // when asked for.
        const std::string path = archive.StoredPath(name).substr(archive.sFolder.size());
        if (path.find('/') == std::string::npos)
            names.push_back(path);
    }
    if (bWithSnapshots)
        names.push_back("backupSnapshot");
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(UnzipJobTest, CompressedHotArchiveComesBackWithEveryDigest) {
    const TSampleArchive archive = WriteSampleArchive(HotArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    // The checks after the unzip assume a compressed row, so the test stops here if the zip job
    // did not mark it.
    ASSERT_TRUE(TAppDB::BARecordforArchiveID(archive.ArchiveID).bCompressed);
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));

    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_EQ(ListFolderNames(archive.sFolder), StoredNames(archive, true));
    // Three snapshot files come back inside backupSnapshot, matching the three backupSnapshot rows
    // logged below.
    EXPECT_EQ(ListFolderNames(archive.sFolder + "backupSnapshot").size(), 3u);
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    // On success the row is plain again: decompressed status, no zip name and a compressed size of
    // zero.
    EXPECT_EQ(row.Status, bsDecompressed);
    EXPECT_EQ(row.Info, "Decompressed");
    EXPECT_FALSE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "");
    EXPECT_EQ(row.CompressedSize, 0u);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    const auto rows = LogRows();
    // Only rows from the unzip's start row onward are compared, so rows left by the zip job do not
    // count. Each restored file logs one row, job.metadata first, and a closing status row ends
    // the run.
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
    // Brackets, star and question mark would act as wildcards, and a leading dash as an option, if
    // zip or unzip read them. The backslash and the leading and trailing blanks must survive as
    // well.
    const std::string machine = "/VMs/-Lab [2] *?.vmwarevm/-Lab [2] *?.vmx";
    TSampleArchiveSpec spec{.sVolume = volume, .sVmx = machine};
    spec.files = {{"-Lab [2] *?.vmx", "config"},      {"disk[1].vmdk", "bracketed"},
                  {"disk1.vmdk", "plain one"},        {"a*b.vmdk", "star"},
                  {"axxb.vmdk", "not the star"},      {"c?d.vmdk", "question"},
                  {"cxd.vmdk", "not the question"},   {"-d.vmdk", "dash"},
                  {"back\\slash.vmdk", "backslash"},  {"backslash.vmdk", "no backslash"},
                  {" lead and trail.vmdk ", "blanks"}};
    spec.snapshotFiles = {{"-x[1]*.vmem", "snapshot"}};
    const TSampleArchive archive = WriteSampleArchive(spec);
    TjobWorker zip = Job(jtZip, archive.ArchiveID);
    zip.sVmx = machine;
    ProcessZipJob(zip);
    // The zip takes the .vmx name with its extension swapped, so the zip's own name also starts
    // with a dash and holds the pattern characters.
    ASSERT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).ZipFileName, "-Lab [2] *?.zip");
    ASSERT_EQ(ListFolderNames(archive.sFolder),
              (std::vector<std::string>{"-Lab [2] *?.zip", "job.metadata"}));

    // A decoy whose name the zip file's name matches as a pattern.
    WriteFileText(archive.sFolder + "-Lab 2 xx.zip", "not a zip");
    TjobWorker unzip = Job(jtUnZip, archive.ArchiveID);
    unzip.sVmx = machine;
    ProcessUnzipJob(unzip);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, "Decompressed");
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    // The decoy goes only after the unzip, so the job ran with it beside the real zip. The folder
    // must then list exactly the stored names.
    fs::remove(archive.sFolder + "-Lab 2 xx.zip");
    EXPECT_EQ(ListFolderNames(archive.sFolder), StoredNames(archive, true));
}

TEST_F(UnzipJobTest, ArchiveOfAFailedBackupHasNoMetadataAndStillComesOut) {
    TSampleArchiveSpec spec = ColdArchiveSpec(volume, vmx);
    // With no metadata version the sample archive has no job.metadata, so the folder holds only
    // the zip after compression.
    spec.sMetaDataVersion.clear();
    const TSampleArchive archive = WriteSampleArchive(spec);
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    ASSERT_EQ(ListFolderNames(archive.sFolder), std::vector<std::string>{"Win 10.zip"});
    // A metadata file put there since stays as it is.
    WriteFileText(archive.sFolder + "job.metadata", "[Job]\nNotes=later\n");
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, "Decompressed");
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileText(archive.sFolder + "job.metadata"), "[Job]\nNotes=later\n");
    // false because this archive has no snapshot folder. job.metadata is still listed, as the
    // later file is there.
    EXPECT_EQ(ListFolderNames(archive.sFolder), StoredNames(archive, false));
}

TEST_F(UnzipJobTest, MemberMissingFromTheZipKeepsTheZip) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    std::string out;
    // zip -d deletes one member from the zip in place, leaving one detail row with no file to
    // extract.
    ASSERT_EQ(TShell::RunTask("/usr/bin/zip", archive.sFolder, {"-q", "-d", "Win 10.zip", "disk.vmdk"}, out),
              0);
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));

    // The other members still come out, but the zip stays and the row stays compressed, marked as
    // failed.
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{"disk.vmdk"});
    EXPECT_TRUE(fs::exists(archive.StoredPath("disk-s001.vmdk")));
    EXPECT_TRUE(fs::exists(archive.sFolder + "Win 10.zip"));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_TRUE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "Win 10.zip");
    EXPECT_EQ(row.Info, "Decompress failed");
    const auto rows = LogRows();
    // The missing member gets a row with its reason at its place in the file sequence, and the run
    // closes with the failure row.
    EXPECT_EQ(std::vector<std::string>(rows.end() - 4, rows.end()),
              (std::vector<std::string>{"11,1,1,Win 10.tvx", "11,2,1,disk.vmdk unzipped file does not exist.",
                                        "11,1,1,disk-s001.vmdk", "8,2,0,Decompress failed"}));
}

// An earlier release removed the zip before the row said plain: every file is out with its size, so the
// archive is recorded plain and restores again. A zip gone with a file not out still fails.
TEST_F(UnzipJobTest, AZipGoneAfterEveryFileCameOutIsRecordedPlain) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    std::string out;
    // Extracting by hand and then deleting the zip recreates the state the leading comment
    // describes. Removing disk.vmdk too makes the first run find a file that is not out.
    ASSERT_EQ(TShell::RunTask("/usr/bin/unzip", archive.sFolder, {"-o", "-q", "Win 10.zip"}, out), 0);
    fs::remove(archive.sFolder + "Win 10.zip");
    fs::remove(archive.StoredPath("disk.vmdk"));
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    EXPECT_TRUE(TAppDB::BARecordforArchiveID(archive.ArchiveID).bCompressed);
    EXPECT_EQ(LogRows().back(), "8,2,0,Decompress failed");

    // rows[1] holds disk.vmdk's contents, since writing it back makes every row match. The second
    // run then records the archive plain, with no zip name.
    WriteFileText(archive.StoredPath("disk.vmdk"), archive.rows[1].second);
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_FALSE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "");
    EXPECT_EQ(LogRows().back(), "8,9,0,Decompressed");
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
}

// A zip that cannot be removed once every file is out leaves the archive plain, its row still naming the
// zip: a delete removes the zip with the rest and leaves no folder behind.
TEST_F(UnzipJobTest, AZipThatStaysIsNamedUntilItGoes) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    {
        // The zip stays undeletable only inside this block; the test is skipped where the flag
        // cannot be set.
        TUndeletableFile stuck(archive.sFolder + "Win 10.zip");
        REQUIRE_OR_SKIP(stuck.Set(), cNeedsImmutableFlag);
        ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    }
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(archive.sFolder + "Win 10.zip"));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_EQ(row.Info, "Decompressed");
    EXPECT_FALSE(row.bCompressed);
    // The row keeps naming the zip that is still on disk.
    EXPECT_EQ(row.ZipFileName, "Win 10.zip");
    EXPECT_TRUE(SysLogHas("Error: Unable to delete compressed file " + archive.sFolder + "Win 10.zip"));

    // The delete job then removes the leftover zip along with the whole folder.
    ProcessDeleteJob(Job(jtDelete, archive.ArchiveID));
    EXPECT_FALSE(fs::exists(archive.sFolder));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, "Deleted");
}

TEST_F(UnzipJobTest, MissingZipOrUnsafeRowsExtractNothing) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    // With the zip renamed, the named file is absent: the run logs it as not found and fails.
    fs::rename(archive.sFolder + "Win 10.zip", archive.sFolder + "moved.zip");
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    const auto rows = LogRows();
    EXPECT_EQ(std::vector<std::string>(rows.end() - 2, rows.end()),
              (std::vector<std::string>{"11,2,1,Win 10.zip backup source file not found.",
                                        "8,2,0,Decompress failed"}));
    fs::rename(archive.sFolder + "moved.zip", archive.sFolder + "Win 10.zip");

    // A detail row that points above the archive folder fails the whole run before anything is
    // extracted: the folder still holds only the zip and the metadata.
    db.Exec("UPDATE BackupArchiveDetails SET FileName = '../escape.vmdk' WHERE ID = 2");
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    EXPECT_EQ(ListFolderNames(archive.sFolder), (std::vector<std::string>{"Win 10.zip", "job.metadata"}));
    EXPECT_EQ(LogRows().back(), "8,2,0,Decompress failed");

    db.Exec("UPDATE BackupArchiveDetails SET FileName = 'disk.vmdk' WHERE ID = 2");
    // A zip name leading outside the folder is not followed, even though a real zip waits there.
    fs::copy_file(archive.sFolder + "Win 10.zip", archive.sFolder + "../Win 10.zip");
    db.Exec("UPDATE BackupArchive SET ZipFileName = '../Win 10.zip'");
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    EXPECT_EQ(ListFolderNames(archive.sFolder), (std::vector<std::string>{"Win 10.zip", "job.metadata"}));

    // An archive ID with no row also ends in the failure row.
    ProcessUnzipJob(Job(jtUnZip, 99));
    EXPECT_EQ(LogRows().back(), "8,2,0,Decompress failed");
}

} // namespace
