/*
 * Tests of the zip job and its helpers, built on the archive-job fixture. Most tests write a
 * sample archive, run ProcessZipJob (sometimes then ProcessUnzipJob) on it, and check the folder's
 * contents, the archive's database row, the activity log rows and the system log lines. Failure
 * cases point sZipPath at small shell scripts that act in place of zip. The last tests call
 * dotFileSize, ZipFileList, ZipCallBack and TIncludeList directly.
 */
#include "tests/support/worker/ArchiveJobSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ZipListing.h"
#include "util/FileSystem.h"
#include "worker/archivejobs/IncludeList.h"
#include "worker/archivejobs/UnzipJob.h"
#include "worker/archivejobs/ZipFileList.h"
#include "worker/archivejobs/ZipJob.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using ZipJobTest = ArchiveJobTest;

// Gives the member names as the listing reports them; a zip that cannot be listed yields an empty
// vector through value_or rather than failing the test here.
std::vector<std::string> MemberNames(const std::string& sFolder, const std::string& sZip) {
    std::vector<std::string> names;
    for (const auto& [name, size] : ListZipMembers(sFolder, sZip).value_or(TZipListing{}).files)
        names.push_back(name);
    return names;
}

// Matches the fixed name and any suffixed name such as include.lst.<suffix>, so an empty result
// shows that no list of any kind stayed in the folder.
std::vector<std::string> IncludeLists(const std::string& sFolder) {
    std::vector<std::string> lists;
    for (const std::string& name : ListFolderNames(sFolder))
        if (name.starts_with("include.lst"))
            lists.push_back(name);
    return lists;
}

TEST_F(ZipJobTest, HotArchiveIsPackedAndOnlyTheZipAndMetadataStay) {
    // A disk large enough that zip prints its dots.
    TSampleArchiveSpec spec = HotArchiveSpec(volume, vmx);
    // Takes the third file from the cold spec built with 600'000, in place of the hot spec's own
    // third file.
    spec.files[2] = ColdArchiveSpec(volume, vmx, 600'000).files[2];
    const TSampleArchive archive = WriteSampleArchive(spec);
    // Read before the job so that the check below shows job.metadata stayed byte for byte, even
    // though it is also packed into the zip.
    const std::string metadata = ReadFileText(archive.sFolder + "job.metadata");
    ProcessZipJob(Job(jtZip, archive.ArchiveID));

    EXPECT_EQ(ListFolderNames(archive.sFolder), (std::vector<std::string>{"Win 10.zip", "job.metadata"}));
    EXPECT_EQ(ReadFileText(archive.sFolder + "job.metadata"), metadata);
    std::vector<std::string> expected = {"job.metadata",
                                         "Win 10.tvx",
                                         "disk.vmdk",
                                         "disk-s001.vmdk",
                                         "backupSnapshot/Win 10.tvx",
                                         "backupSnapshot/Win 10.vmsd",
                                         "backupSnapshot/Win 10-Snapshot1.vmem"};
    // The vectors are compared whole, so the listing must give the members in this sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(MemberNames(archive.sFolder, "Win 10.zip"), expected);

    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_EQ(row.Status, bsCompressed);
    EXPECT_EQ(row.Info, "Compressed");
    EXPECT_TRUE(row.bCompressed);
    EXPECT_EQ(row.ZipFileName, "Win 10.zip");
    // CompressedSize must equal the size of the zip on disk.
    EXPECT_EQ(row.CompressedSize, static_cast<uint64_t>(getFileSize(archive.sFolder + "Win 10.zip")));
    EXPECT_EQ(DeletedRows(archive.ArchiveID), 0);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_GT(TAppDB::readCurrentJob().JobProgress, 0);
    // Three rows in order, the last being the Compressed status.
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,zip", "10,1,1,Win 10.zip", "8,8,0,Compressed"}));
    const auto log = SysLog();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [&](const std::string& l) {
                               // The list lies in compress.tmp inside the archive folder and its
                               // name has a suffix after include.lst., so only this prefix is
                               // matched.
                               return l.starts_with("Zipping files: " + archive.sFolder +
                                                    "compress.tmp/include.lst.");
                           }),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Starting Zip Job"), log.end());
}

// A zip that leaves something out, or fails, leaves the archive as it was.
TEST_F(ZipJobTest, ZipThatDoesNotHoldEveryFileKeepsTheOriginals) {
    // Each script acts as zip: a real zip followed by deleting disk.vmdk from it, no zip at all, a
    // real zip followed by exit 18, and a zip whose include pattern matches nothing. The activity
    // text names the check that rejects each one.
    const struct {
        const char* what;
        std::string script;
        std::string activity;
    } cases[] = {
        {"a member missing", "/usr/bin/zip \"$@\" && /usr/bin/zip -q -d ./Win\\ 10.zip disk.vmdk\n",
         "10,2,1,Win 10.zip does not hold disk.vmdk."},
        {"no zip made", "exit 0\n", "10,2,1,Win 10.zip file does not exist."},
        {"zip failing", "/usr/bin/zip \"$@\"\nexit 18\n", "10,2,1,Win 10.zip Zip error:18"},
        {"an empty zip", "/usr/bin/zip -q ./Win\\ 10.zip -r . -i nothing\n",
         "10,2,1,Win 10.zip cannot be listed."},
    };
    int slot = 0;
    for (const auto& c : cases) {
        // Each case gets its own script file, and ++slot gives each a later backup, so the four
        // archives (slots 1 to 4) do not share a folder.
        sZipPath = db.core.temp.File("zip" + std::to_string(slot));
        WriteScript(sZipPath, "#!/bin/sh\n" + c.script);
        const TSampleArchive archive = WriteSampleArchive(LaterBackup(HotArchiveSpec(volume, vmx), ++slot));
        ProcessZipJob(Job(jtZip, archive.ArchiveID));
        // Whatever the failure, every row still matches its file, and no zip, include list or
        // compress.tmp remains.
        EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(fs::exists(archive.sFolder + "Win 10.zip")) << c.what;
        EXPECT_EQ(IncludeLists(archive.sFolder), std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(fs::exists(archive.sFolder + "compress.tmp")) << c.what;
        const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
        EXPECT_FALSE(row.bCompressed) << c.what;
        EXPECT_EQ(row.ZipFileName, "") << c.what;
        EXPECT_EQ(row.Info, "Compress failed") << c.what;
        const auto rows = LogRows();
        // The second-to-last row carries the case's reason; the last is the failure status shared
        // by every case.
        EXPECT_EQ(rows[rows.size() - 2], c.activity) << c.what;
        EXPECT_EQ(rows.back(), "8,2,0,Compress failed") << c.what;
    }
}

TEST_F(ZipJobTest, NothingToPackFailsWithoutTouchingTheArchive) {
    const TSampleArchive missingFile = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    // With a stored file gone, the job must refuse before packing, leaving the three other files
    // as they were.
    fs::remove(missingFile.StoredPath("disk.vmdk"));
    ProcessZipJob(Job(jtZip, missingFile.ArchiveID));
    EXPECT_EQ(ListFolderNames(missingFile.sFolder),
              (std::vector<std::string>{"Win 10.tvx", "disk-s001.vmdk", "job.metadata"}));
    EXPECT_EQ(LogRows(),
              (std::vector<std::string>{"1,1,0,zip", "10,2,1,disk.vmdk not found, nothing is compressed.",
                                        "8,2,0,Compress failed"}));

    // An archive written from a spec that names no files.
    const TSampleArchive noRows = WriteSampleArchive(LaterBackup({.sVolume = volume, .sVmx = vmx}, 1));
    ProcessZipJob(Job(jtZip, noRows.ArchiveID));
    EXPECT_EQ(TAppDB::BARecordforArchiveID(noRows.ArchiveID).Info, "Compress failed");
    // No archive in this test has ID 99; the job still ends with the failure row and leaves the
    // current job inactive.
    ProcessZipJob(Job(jtZip, 99));
    EXPECT_EQ(LogRows().back(), "8,2,0,Compress failed");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

TEST_F(ZipJobTest, CompressedArchiveIsNotPackedAgain) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    const std::string zip = ReadFileText(archive.sFolder + "Win 10.zip");
    // A second zip job on an already compressed archive must leave the zip's bytes unchanged, keep
    // the row compressed and log a failure.
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    EXPECT_EQ(ReadFileText(archive.sFolder + "Win 10.zip"), zip);
    EXPECT_TRUE(TAppDB::BARecordforArchiveID(archive.ArchiveID).bCompressed);
    EXPECT_EQ(LogRows().back(), "8,2,0,Compress failed");
}

// A file of the machine's own whose name an unfinished compression's leftover could have is the archive's:
// it is packed and comes back, never removed as a leftover.
TEST_F(ZipJobTest, FilesNamedLikeLeftoversAreTheArchivesOwn) {
    TSampleArchiveSpec spec = ColdArchiveSpec(volume, vmx);
    spec.files.push_back({"include.lst", "the machine's own"});
    spec.files.push_back({"zi4Xy9Qw", "the machine's own too"});
    const TSampleArchive archive = WriteSampleArchive(spec);
    // This file is left with only owner read and write.
    fs::permissions(archive.StoredPath("zi4Xy9Qw"), fs::perms::owner_read | fs::perms::owner_write);
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    EXPECT_EQ(LogRows().back(), "8,8,0,Compressed");
    // The cold spec's four files plus the two added here: 4 + 2 = 6 members.
    EXPECT_EQ(MemberNames(archive.sFolder, "Win 10.zip").size(), 6u);
    ProcessUnzipJob(Job(jtUnZip, archive.ArchiveID));
    EXPECT_EQ(LogRows().back(), "8,9,0,Decompressed");
    // Every row matches its file again, so both added files came back from the zip.
    EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
}

// What a job cut short left goes at the start of the next compression or decompression of the archive,
// which then does its work as if nothing had been left.
TEST_F(ZipJobTest, LeftoversGoBeforeTheNextJobOnTheArchive) {
    const struct {
        const char* what;
        TJobType eType;
        void (*process)(const TjobWorker&);
        std::string info;
        std::vector<std::string> after;
    } cases[] = {
        {"a compression", jtZip, ProcessZipJob, "Compressed", {"Win 10.zip", "job.metadata"}},
        {"a decompression",
         jtUnZip,
         ProcessUnzipJob,
         "Decompressed",
         {"Win 10.tvx", "disk-s001.vmdk", "disk.vmdk", "job.metadata"}},
    };
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSampleArchive archive = WriteSampleArchive(LaterBackup(ColdArchiveSpec(volume, vmx), ++slot));
        // A decompression needs a zip, so the archive is compressed before the leftovers are
        // written.
        if (c.eType == jtUnZip)
            ProcessZipJob(Job(jtZip, archive.ArchiveID));
        WriteJobLeftovers(archive);
        c.process(Job(c.eType, archive.ArchiveID));
        EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ArchiveID).Info, c.info);
        // The folder ends as a clean job would leave it, so the leftovers were removed and none
        // was packed.
        EXPECT_EQ(ListFolderNames(archive.sFolder), c.after);
    }
}

// A zip that a plain row names, beside which a file is missing or short, may hold the only whole copy of the
// archive: it never goes as a leftover, and the row says compressed only for a zip in the archive folder that
// holds every file with its size.
TEST_F(ZipJobTest, APlainRowsZipIsTheArchiveOnlyWholeAndInItsFolder) {
    // Steps run before and after the row's zip is made: do nothing, overwrite disk.vmdk with
    // "short", or delete disk.vmdk.
    const auto nothing = [](const TSampleArchive&) {};
    const auto shorten = [](const TSampleArchive& a) { WriteFileText(a.StoredPath("disk.vmdk"), "short"); };
    const auto drop = [](const TSampleArchive& a) { fs::remove(a.StoredPath("disk.vmdk")); };
    const auto id = [](const TSampleArchive& a) { return std::to_string(a.ArchiveID); };
    const struct {
        const char* what;
        std::string zip; // the row's zip, made of the folder as it is between the two steps
        std::function<void(const TSampleArchive&)> beforeZip;
        std::function<void(const TSampleArchive&)> afterZip;
        TJobType eType;
        void (*process)(const TjobWorker&);
        std::string info;
        std::string zipAfter; // the row's zip afterwards
        bool bCompressed;     // the row says so afterwards
        bool bZipStays;       // with the digest it had, or else the decompression took it
        std::vector<std::string> notWhole;
        std::function<std::string(const TSampleArchive&)> line;
    } cases[] = {
        // The zip holds the only whole copy of the short file, which the decompression gives back.
        {"a file beside the zip is short",
         "Win 10.zip",
         nothing,
         shorten,
         jtUnZip,
         ProcessUnzipJob,
         "Decompressed",
         "",
         false,
         false,
         {},
         [&](const TSampleArchive& a) {
             return "Archive " + id(a) + " is compressed in Win 10.zip: its files are not beside it.";
         }},
        // The same met by a compression: the archive is its zip already, which nothing packs over.
        {"a file beside the zip is short, and compressed",
         "Win 10.zip",
         nothing,
         shorten,
         jtZip,
         ProcessZipJob,
         "Compress failed",
         "Win 10.zip",
         true,
         true,
         {"disk.vmdk"},
         [&](const TSampleArchive& a) {
             return "Error: archive " + id(a) +
                    " is compressed already in Win 10.zip, the archive is left as it "
                    "is.";
         }},
        // The zip stays for the user, and the row does not take it for the archive.
        {"a member of the zip is short",
         "Win 10.zip",
         shorten,
         drop,
         jtZip,
         ProcessZipJob,
         "Compress failed",
         "Win 10.zip",
         false,
         true,
         {"disk.vmdk"},
         [&](const TSampleArchive& a) {
             return a.sFolder + "Win 10.zip holds files of archive " + id(a) +
                    " that are not beside it, and is kept.";
         }},
        // However whole, a zip by a name that leads out of the archive folder is neither read nor removed.
        {"a zip out of the archive folder",
         "../x.zip",
         nothing,
         drop,
         jtZip,
         ProcessZipJob,
         "Compress failed",
         "../x.zip",
         false,
         true,
         {"disk.vmdk"},
         [&](const TSampleArchive& a) {
             return "Error: the zip file name \"../x.zip\" of archive " + id(a) +
                    " is not a plain file name, the archive is left as it is.";
         }},
    };
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSampleArchive archive = WriteSampleArchive(LaterBackup(ColdArchiveSpec(volume, vmx), ++slot));
        c.beforeZip(archive);
        std::string out;
        // The real zip packs the folder as beforeZip left it; for "../x.zip" the zip lands in the
        // parent of the archive folder.
        ASSERT_EQ(TShell::RunTask("/usr/bin/zip", archive.sFolder, {"-q", "-r", c.zip, "."}, out), 0) << out;
        // Taken before any job runs, so that a kept zip can be shown to be unchanged.
        const std::string zipDigest = Md5OfFile(archive.sFolder + c.zip);
        // The row is made to name the zip directly in the table, without going through a
        // compression job.
        db.Exec("UPDATE BackupArchive SET ZipFileName = '" + c.zip + "' WHERE ID = " + id(archive));
        // Changes the folder after the zip was made, so zip and files disagree. For example, in
        // the third case the zip holds the short disk.vmdk, which is then removed; the zip stays,
        // the row is not compressed, and disk.vmdk is reported as not whole.
        c.afterZip(archive);
        c.process(Job(c.eType, archive.ArchiveID));

        const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
        EXPECT_EQ(row.Info, c.info);
        EXPECT_EQ(row.bCompressed, c.bCompressed);
        EXPECT_EQ(row.ZipFileName, c.zipAfter);
        EXPECT_EQ(fs::exists(archive.sFolder + c.zip), c.bZipStays);
        if (c.bZipStays) {
            EXPECT_EQ(Md5OfFile(archive.sFolder + c.zip), zipDigest);
        }
        EXPECT_EQ(archive.RowsNotMatchingTheirFiles(), c.notWhole);
        EXPECT_TRUE(SysLogHas(c.line(archive)));
    }
}

TEST_F(ZipJobTest, UnsafeRowsPackNothing) {
    const TSampleArchive archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    // Gives the detail row with ID 2 a file name leading two folders up; the job must pack nothing
    // and leave all four files in place.
    db.Exec("UPDATE BackupArchiveDetails SET FileName = '../../x.vmdk' WHERE ID = 2");
    ProcessZipJob(Job(jtZip, archive.ArchiveID));
    EXPECT_EQ(ListFolderNames(archive.sFolder),
              (std::vector<std::string>{"Win 10.tvx", "disk-s001.vmdk", "disk.vmdk", "job.metadata"}));
    EXPECT_EQ(LogRows().back(), "8,2,0,Compress failed");
}

// The cases show the size in the largest unit of 1024 whose count is at least 1, with the rest
// dropped: 1'048'575 gives 1023k, 1'048'576 gives 1m, (150 << 20) / 100 = 1'572'864 gives 1m, 512
// gives 0k, and 3000 << 40 stays 3000t because no larger unit exists.
TEST(DotFileSizeTest, WholeUnitsOfTheSize) {
    const struct {
        uint64_t size;
        const char* dots;
    } cases[] = {{0, "0k"},
                 {51'200, "50k"},
                 {1'048'575, "1023k"},
                 {1'048'576, "1m"},
                 {150ull << 20, "150m"},
                 {(150ull << 20) / 100, "1m"},
                 {(50ull << 10) / 100, "0k"},
                 {(1ull << 30) - 1, "1023m"},
                 {5ull << 30, "5g"},
                 {1ull << 40, "1t"},
                 {3000ull << 40, "3000t"}};
    for (const auto& c : cases)
        EXPECT_EQ(dotFileSize(c.size), c.dots) << c.size;
}

TEST_F(ZipJobTest, ZipRunsInTheFolderOverTheListWithItsDotSize) {
    const std::string folder = db.core.temp.Path() + "/archive/";
    fs::create_directories(folder);
    sZipPath = db.core.temp.File("recording-zip");
    // The script records its working folder and its arguments in the arguments file one level up.
    // It also creates an empty file at its seventh argument, which is the zip name in the expected
    // argument list.
    WriteScript(sZipPath, "#!/bin/sh\nprintf '%s|' \"$(pwd)\" \"$@\" > ../arguments\n: > \"$7\"\n");
    const struct {
        uint64_t total;
        const char* dots;
    } cases[] = {
        {0, "10m"}, {50 << 10, "0k"}, {1 << 20, "32k"}, {(32 << 10) * 100, "32k"}, {150ull << 20, "1m"}};
    for (const auto& c : cases) {
        WriteFileText(folder + "include.lst", "job.metadata\n");
        // The zip name begins with a dash and holds brackets; it reaches zip as ./-x [1].zip, so
        // the argument itself does not start with a dash.
        EXPECT_EQ(ZipFileList(Job(jtZip, 1), TArchiveFolder(folder), "-x [1].zip", "include.lst", c.total),
                  srDone)
            << c.total;
        // Compared with the folder's canonical path, since the script prints its working folder.
        EXPECT_EQ(ReadFileText(db.core.temp.File("arguments")), fs::canonical(folder).string() +
                                                                    "|-r|-i@include.lst|-q|-dg|-ds|" +
                                                                    c.dots + "|./-x [1].zip|.|")
            << c.total;
    }
    fs::remove(folder + "include.lst");
    // With the list gone, ZipFileList fails and logs the path it could not find.
    EXPECT_EQ(ZipFileList(Job(jtZip, 1), TArchiveFolder(folder), "-x [1].zip", "include.lst", 0), srFailed);
    const auto log = SysLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error - file not found " + folder + "include.lst"),
              log.end());
}

TEST_F(ZipJobTest, ProgressIsHalfTheDots) {
    const struct {
        const char* output;
        int progress;
    } cases[] = {{"", 0}, {".", 0}, {"..", 1}, {"...", 1}, {" ....", 2}, {"warning: a.b ......", 3}};
    for (const auto& c : cases) {
        ZipCallBack(c.output);
        EXPECT_EQ(TAppDB::readCurrentJob().JobProgress, c.progress) << c.output;
    }
}

// Whatever lies at the list's usual name (a link out of the folder, a pipe that would block an open) is
// neither opened nor changed: the list is a new file of its own, gone with its object.
TEST_F(ZipJobTest, IncludeListIsANewFileOfItsOwn) {
    const std::string folder = db.core.temp.Path() + "/archive/";
    fs::create_directories(folder);
    WriteFileText(db.core.temp.File("elsewhere"), "keep\n");
    // A link at the usual list name points outside the folder, and a FIFO sits at a suffixed name;
    // the list must use neither.
    fs::create_symlink(db.core.temp.File("elsewhere"), folder + "include.lst");
    ASSERT_EQ(::mkfifo((folder + "include.lst.fifo").c_str(), 0600), 0);
    std::string name;
    {
        // Scoped so that the list's object is destroyed before the checks after the block.
        TIncludeList list(folder);
        ASSERT_TRUE(list.Created());
        name = list.Name();
        EXPECT_TRUE(name.starts_with("include.lst.")) << name;
        EXPECT_TRUE(list.WriteLine("job.metadata"));
        // Lines are written exactly as given, escapes included, each followed by a newline.
        EXPECT_TRUE(list.WriteLine("backupSnapshot/a\\[1\\].vmdk"));
        EXPECT_EQ(ReadFileText(folder + name), "job.metadata\nbackupSnapshot/a\\[1\\].vmdk\n");
    }
    // Once the object is gone its file is gone too, while the link's target and the two entries
    // placed beforehand remain.
    EXPECT_FALSE(fs::exists(folder + name));
    EXPECT_EQ(ReadFileText(db.core.temp.File("elsewhere")), "keep\n");
    EXPECT_EQ(IncludeLists(folder), (std::vector<std::string>{"include.lst", "include.lst.fifo"}));

    // For a folder that does not exist, no list is created and the folder is not made.
    const TIncludeList missing(db.core.temp.Path() + "/missing/");
    EXPECT_FALSE(missing.Created());
    EXPECT_FALSE(fs::exists(db.core.temp.Path() + "/missing"));
}

} // namespace
