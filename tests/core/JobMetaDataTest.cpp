#include "tests/support/ChildPeak.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/DenseMetaData.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/UndeletableFile.h"

#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/FileSizeLimits.h"
#include "metadata/HotBackupRepair.h"
#include "metadata/JobMetaDataReader.h"
#include "process/ProcessSettings.h"
#include "util/Utf8.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class JobMetaDataTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    std::string folder;
    TJobMetaDataReader::TFinishedBackup job;

    void SetUp() override {
        folder = db.core.temp.Path() + "/archive/";
        fs::create_directories(folder);
        job.sVmx = "/Users/me/VMs/Win.vmwarevm/Win.vmx";
        job.sArchiveFolder = folder;
        job.JobType = jtOnDemand;
        job.bHotBackup = true;
        job.dtStart = *ISOToDateTime("2024-03-01T04:05:09.007");
        TAppDB::AddVirtualMachine("uuid", job.sVmx, "Win", false);
        job.ArchiveID =
            TAppDB::AddBackupArchive(job.sVmx, 0, bsRunning, "/V", folder, stOnDemand, 0, job.dtStart);
    }
    std::string File() { return folder + "job.metadata"; }
};

TEST_F(JobMetaDataTest, BackupWritesVersionOneTwoAndReadsBack) {
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 1, "Win.vmx", 120, "900150983cd24fb0d6963f7d28e17f72");
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 2, "backupSnapshot/Win-Snapshot1.vmem",
                                    18446744073709551615ull, "");
    EXPECT_EQ(TJobMetaDataReader::createBackupMetaData(job), "");
    EXPECT_EQ(ReadFileText(File()),
              "\xEF\xBB\xBF[Job]\nconfig.version=1.2\njobType=Backup\nhotBackup=true\n"
              "sourcePath=/Users/me/VMs/Win.vmwarevm/\nvmx=/Users/me/VMs/Win.vmwarevm/Win.vmx\n"
              "startDate=2024-03-01T04:05:09.007\nnotes=\nfiles.Count=2\n\n"
              "[VM]\nfile1.Name=Win.vmx\nfile1.Size=120\n"
              "file1.md5sum=900150983cd24fb0d6963f7d28e17f72\n"
              "file2.Name=backupSnapshot/Win-Snapshot1.vmem\nfile2.Size=18446744073709551615\n\n");
    const TJobMetaData md = TJobMetaDataReader::Read(File());
    EXPECT_TRUE(md.FileExists);
    EXPECT_EQ(md.nVersion, 12000);
    EXPECT_TRUE(md.hotBackup);
    ASSERT_EQ(md.Files.size(), 2u);
    EXPECT_EQ(md.Files[1].Size, 18446744073709551615ull);
    EXPECT_EQ(md.TotalSize, 119u); // wraps as the sum of unsigned sizes does
}

TEST_F(JobMetaDataTest, ArchiveWithoutFilesGetsNoFile) {
    EXPECT_EQ(TJobMetaDataReader::createBackupMetaData(job),
              "Unable to write job.metadata: the archive has no files recorded.");
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(JobMetaDataTest, NotesSurviveAWriteAndARead) {
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 1, "Win.vmx", 1, "h");
    ASSERT_EQ(TJobMetaDataReader::createBackupMetaData(job), "");
    TJobMetaData md = TJobMetaDataReader::Read(File());
    md.notes = "before the \"big\" update\r\nit's fine | really";
    TJobMetaDataReader::updateBackupMetaData(md);
    const std::string text = ReadFileText(File());
    EXPECT_NE(text.find("notes=before the |22big|22 update|0D|0Ait|27s fine | really\n"), std::string::npos);
    EXPECT_EQ(TJobMetaDataReader::Read(File()).notes, md.notes);
}

// Notes whose line would pass the [Job] section's line bound are written cut at a character, so that the
// file stays readable; notes within it are written whole.
TEST_F(JobMetaDataTest, LongNotesAreWrittenCutToTheLineBound) {
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 1, "Win.vmx", 1, "h");
    ASSERT_EQ(TJobMetaDataReader::createBackupMetaData(job), "");
    std::string euros;
    while (euros.size() < cMaxJobLineBytes)
        euros += "\xE2\x82\xAC";
    const struct {
        const char* label;
        std::string notes;
        bool whole;
    } cases[] = {
        {"notes that fill the line", std::string(cMaxJobLineBytes - 6, 'a'), true},
        {"notes a byte longer", std::string(cMaxJobLineBytes - 5, 'a'), false},
        {"line breaks, written as three bytes each", std::string(cMaxJobLineBytes / 2, '\n'), false},
        {"characters of three bytes", euros, false},
    };
    for (const auto& c : cases) {
        TJobMetaData md = TJobMetaDataReader::Read(File());
        md.notes = c.notes;
        TJobMetaDataReader::updateBackupMetaData(md);
        const TJobMetaData back = TJobMetaDataReader::Read(File());
        ASSERT_TRUE(back.FileExists) << c.label;
        EXPECT_EQ(back.Files.size(), 1u) << c.label;
        EXPECT_EQ(back.notes == c.notes, c.whole) << c.label;
        EXPECT_TRUE(c.notes.starts_with(back.notes)) << c.label;
        EXPECT_FALSE(back.notes.empty()) << c.label;
        EXPECT_TRUE(IsValidUtf8(back.notes)) << c.label;
    }
}

TEST_F(JobMetaDataTest, FailedRewriteKeepsTheOldFile) {
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 1, "Win.vmx", 1, "h");
    ASSERT_EQ(TJobMetaDataReader::createBackupMetaData(job), "");
    const std::string before = ReadFileText(File());
    TJobMetaData md = TJobMetaDataReader::Read(File());
    md.notes = "new notes";
    // A folder that takes no new entry makes the write fail, as a full disk would.
    TUndeletableFile frozen(fs::path(File()).parent_path().string());
    REQUIRE_OR_SKIP(frozen.Set(), cNeedsImmutableFlag);
    TJobMetaDataReader::updateBackupMetaData(md);
    EXPECT_EQ(ReadFileText(File()), before);
    EXPECT_EQ(AppLog().back(), "file already exists \"" + File() + "\".");
}

TEST_F(JobMetaDataTest, FileEntriesComeInTheOrderOfTheirFirstKeys) {
    WriteFileText(
        File(), "[job]\nconfig.version=1.1\nhotBackup= YES \n[vm]\nfile2.Name=b\nfile2.Size=2\nfile1.Name=a\n"
                "File3.Name=c\n.x=1\nfile4.Name=../../etc/shadow\nfile5.Name=backupSnapshot/d\n"
                "file5.Size=lots\nfiles.Count=99\n");
    const TJobMetaData md = TJobMetaDataReader::Read(File());
    EXPECT_EQ(md.nVersion, 11000);
    EXPECT_TRUE(md.hotBackup);
    ASSERT_EQ(md.Files.size(), 3u);
    EXPECT_EQ(md.Files[0].Name, "b");
    EXPECT_EQ(md.Files[0].Size, 2u);
    EXPECT_EQ(md.Files[1].Name, "a");
    EXPECT_EQ(md.Files[2].Name, "backupSnapshot/d");
    EXPECT_EQ(md.Files[2].Size, 0u);
    EXPECT_EQ(md.TotalSize, 2u);
}

// An entry takes the first value of each of its keys wherever it stands in [VM] (a section written twice
// is one), with "file" in any case; an entry begins wherever the prefix changes, so one met again is listed
// again. Numbers written with a leading zero or far beyond the list name prefixes of their own.
TEST_F(JobMetaDataTest, AnEntryTakesTheFirstValueOfEachKeyWhereverItStands) {
    WriteFileText(File(), "[vm]\nFILE2.name=b\nfile2.Size=2\nfile1.Name=a\nfile1.Size=1\n[Job]\n"
                          "config.version=1.2\n[VM]\nfile2.md5sum=h2\nfile01.Name=d\nfile1.md5sum=h1\n"
                          "file4294967297.Name=e\nFile4294967297.Size=5\nfile0.name=f\nfile0\n");
    const TJobMetaData md = TJobMetaDataReader::Read(File());
    std::vector<std::string> files;
    for (const TJobFile& f : md.Files)
        files.push_back(f.Name + "," + std::to_string(f.Size) + "," + f.Hash);
    EXPECT_EQ(files,
              (std::vector<std::string>{"b,2,h2", "a,1,h1", "b,2,h2", "d,0,", "a,1,h1", "e,5,", "f,0,"}));
    EXPECT_EQ(md.TotalSize, 11u);
    EXPECT_EQ(md.nVersion, 12000);
}

// A dense file whose entries of "file1" are named so that the names listed add up to the file's text
// (after its byte-order mark) and iOver bytes more: a comment line pads it to the size wanted.
std::string ListingItsOwnSizeAnd(size_t iEntries, size_t iOver) {
    const std::string name(16, 'n');
    std::string text = DenseJobMetaData(iEntries, name);
    const size_t listed = (iEntries + 1) / 2 * name.size();
    const size_t size = text.size() - 3;
    return text + ";" + std::string(listed - iOver - size - 2, 'x') + "\n";
}

// The [Job] values of a dense file, then iPrefixes prefixes in all: "file1" and prefixes "FILE" + a number,
// which begin no entry (that takes "file" in lower case) but are numbered all the same.
std::string WithPrefixes(size_t iPrefixes) {
    std::string text = DenseJobMetaData(1);
    for (size_t i = 2; i <= iPrefixes; ++i)
        text += "FILE" + std::to_string(i) + ".Size=1\n";
    return text;
}

// Files whose list would cost the reader many times their size count as damaged, each with a line in the
// log, and read as missing (so the notes dialog rewrites nothing and the import passes them over): more
// entries or prefixes than the limit, or entries listed again whose names add up to more text than the
// file. Exactly at each limit the list is read. The [Job] values alone are read from each of them.
TEST_F(JobMetaDataTest, ListsThatWouldCostManyTimesTheirFileAreNotRead) {
    const struct {
        const char* label;
        std::string text;
        const char* why; // empty when the list is read
        size_t files;    // the entries listed: the first and every second one after it safe
    } cases[] = {
        {"entries at the limit", DenseJobMetaData(cMaxJobMetaDataEntries), "", cMaxJobMetaDataEntries},
        {"entries past the limit", DenseJobMetaData(cMaxJobMetaDataEntries + 1),
         "lists more than 1000000 files", 0},
        {"prefixes at the limit", WithPrefixes(cMaxJobMetaDataEntries), "", 1},
        {"prefixes past the limit", WithPrefixes(cMaxJobMetaDataEntries + 1), "lists more than 1000000 files",
         0},
        {"names as long as the file", ListingItsOwnSizeAnd(20'000, 0), "", 20'000},
        {"names a byte longer than the file", ListingItsOwnSizeAnd(20'000, 1),
         "lists its entries again beyond its own size", 0},
        {"names far longer than the file", DenseJobMetaData(20'000, std::string(1000, 'n')),
         "lists its entries again beyond its own size", 0},
    };
    for (const auto& c : cases) {
        WriteFileText(File(), c.text);
        const TJobMetaData md = TJobMetaDataReader::Read(File());
        const TJobMetaData values = TJobMetaDataReader::ReadJobValues(File());
        EXPECT_TRUE(values.FileExists) << c.label;
        EXPECT_EQ(values.nVersion, 12000) << c.label;
        EXPECT_EQ(values.startDate, "2024-05-17T09:30:00.000") << c.label;
        EXPECT_TRUE(values.Files.empty()) << c.label;
        if (*c.why) {
            EXPECT_FALSE(md.FileExists) << c.label;
            EXPECT_TRUE(md.Files.empty()) << c.label;
            EXPECT_TRUE(HasLine(AppLog(), File() + " " + c.why + "; it is not read and counts as damaged."))
                << c.label;
            continue;
        }
        EXPECT_TRUE(md.FileExists) << c.label;
        EXPECT_EQ(md.Files.size(), (c.files + 1) / 2) << c.label;
        EXPECT_EQ(md.nUnsafeFiles, static_cast<int>(c.files / 2)) << c.label;
        EXPECT_EQ(md.TotalSize, (c.files + 1) / 2) << c.label;
    }
}

// A dense file of 24 MiB (seven bytes an entry, three and a half million entries) costs the full reader at
// most twice its size beyond what reading a small file costs: about its bytes alone. Every entry used to
// cost about a hundred bytes held, some fifteen times the file. The [Job] values alone cost a small part of
// it: they are read up to the end of their section, not the file.
TEST_F(JobMetaDataTest, ReadingADenseFileCostsAboutItsBytes) {
    constexpr size_t cBytes = 24 << 20;
    const std::string small = folder + "small.metadata";
    WriteFileText(small, DenseJobMetaData(2));
    WriteFileText(File(), DenseJobMetaData(cBytes / 7));
    const struct {
        const char* reader;
        std::function<TJobMetaData(const std::string&)> read;
        size_t allowance;
    } readers[] = {{"Read", TJobMetaDataReader::Read, 2 * cBytes},
                   {"ReadJobValues", TJobMetaDataReader::ReadJobValues, cBytes / 16}};
    for (const auto& r : readers) {
        const long baseline = PeakKibOfChildDoing([&] { r.read(small); });
        const long dense = PeakKibOfChildDoing([&] { r.read(File()); });
        ASSERT_GT(baseline, 0) << r.reader;
        ASSERT_GT(dense, 0) << r.reader;
        EXPECT_LE(dense - baseline, static_cast<long>(r.allowance / 1024)) << r.reader;
    }
}

// Little-endian UTF-16 with its byte-order mark of an ASCII text.
std::string Utf16Text(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// The readers of a "job.metadata" (its [Job] values alone, as a restore and the archive window read them;
// the whole file, as the notes window and the import do) take the [Job] values from the same lines: the
// first section of that name, letter case aside, however long its line.
TEST_F(JobMetaDataTest, EveryReaderTakesTheSameJobSection) {
    const std::string blanks(70'000, ' '), letters(70'000, 'x');
    const struct {
        const char* label;
        std::string text;
        const char* jobType;
        bool hot;
    } cases[] = {
        {"a section in lower case", "[job]\njobType=Backup\nhotBackup=true\n", "Backup", true},
        {"a section met again", "[Job]\njobType=backup\n[VM]\n[Job]\nhotBackup=true\n", "backup", false},
        {"a section line longer than a block", "[Job" + blanks + "]\nhotBackup=true\n", "", true},
        {"blanks inside the brackets", "[ \tJob ]\r\nhotBackup = yes \r\n", "", true},
        {"a long line of another section ends it",
         "[Job]\njobType=backup\n[VM" + blanks + "]\n[job]\nhotBackup=true\n", "backup", false},
        {"a long name of another section ends it",
         "[Job]\njobType=backup\n[" + letters + "]\n[job]\nhotBackup=true\n", "backup", false},
        {"a long run of blanks inside a name makes another name",
         "[J" + blanks + "ob]\nhotBackup=true\n[JOB]\njobType=x\n", "x", false},
        {"long lines before it", ";" + letters + "\n[Job" + letters + "\n[Job]\nhotBackup=true\n", "", true},
        {"UTF-16", Utf16Text("[job]\nhotBackup=true\n[Job]\njobType=x\n"), "", true},
    };
    for (const auto& c : cases) {
        WriteFileText(File(), c.text);
        for (const TJobMetaData& md :
             {TJobMetaDataReader::ReadJobValues(File()), TJobMetaDataReader::Read(File())}) {
            EXPECT_TRUE(md.FileExists) << c.label;
            EXPECT_EQ(md.jobType, c.jobType) << c.label;
            EXPECT_EQ(md.hotBackup, c.hot) << c.label;
        }
    }
}

// A [Job] line longer than cMaxJobLineBytes once trimmed is read cut to it, at the start of a character,
// as earlier releases wrote long notes whole; both readers take the same values. A section that keeps more
// than cMaxJobSectionBytes counts as damaged for both, with a line in the log, and reads as missing; what a
// cut line passes over does not count.
TEST_F(JobMetaDataTest, AJobLinePastItsBoundIsCutAndASectionPastItsBoundIsDamaged) {
    const std::string head = "[Job]\nconfig.version=1.2\n";
    const size_t room = cMaxJobLineBytes - 6; // what "notes=" leaves of the line
    const std::string value(room, 'n');
    const std::string blanks(70'000, ' ');
    const std::string section =
        "holds more than " + std::to_string(cMaxJobSectionBytes) + " bytes in its [Job] section";
    // The section's text as its reader holds it (its own line, the lines without blanks around them, each
    // ended by a line break) of exactly iBytes.
    const auto sectionOf = [&](size_t iBytes) {
        std::string text = head;
        while (text.size() + 1003 <= iBytes)
            text += "k=" + std::string(1000, 'v') + "\n";
        return text + "k=" + std::string(iBytes - text.size() - 3, 'v') + "\n";
    };
    // A character of two bytes that the bound would split.
    const std::string split = std::string(room - 1, 'n') + "\xC3\xA9" + "tail";
    const std::string cutLines =
        head + "a=" + value + value + "\nb=" + value + value + "\nnotes=" + value + value + "\n";
    const struct {
        const char* label;
        std::string text;
        std::string notes; // what the notes read as, when the file is read
        std::string why;   // empty when the file is read
    } cases[] = {
        {"a value at the line bound", head + "notes=" + value + "\n", value, ""},
        {"a value a byte past it", head + "notes=" + value + "n\n", value, ""},
        {"a value of a megabyte", head + "notes=" + std::string(1 << 20, 'n') + "\n", value, ""},
        {"a last line past it without a line break", head + "notes=" + value + "n", value, ""},
        {"blanks around a value at the bound", head + blanks + "notes=" + value + blanks + "\n", value, ""},
        {"a run of blanks inside a value", head + "notes=a" + blanks + "b\n", "a", ""},
        {"a character the bound would split", head + "notes=" + split + "\n", std::string(room - 1, 'n'), ""},
        {"a comment past the bound", head + ";" + value + "nnnnnnn\nnotes=x\n", "x", ""},
        {"a section at its bound", sectionOf(cMaxJobSectionBytes), "", ""},
        {"a section a byte past it", sectionOf(cMaxJobSectionBytes + 1), "", section},
        {"cut lines that keep less than the section's bound", cutLines, value, ""},
        {"cut lines that keep more", cutLines + "d=" + value + value + "\n", "", section},
        // Each keeps "k=a", whatever the blanks the bound cut it in.
        {"lines cut inside a run of blanks",
         head + "k=a" + blanks + "b\nk=a" + blanks + "b\nk=a" + blanks + "b\nk=a" + blanks + "b\nnotes=x\n",
         "x", ""},
        {"a long value in a section met again", head + "[JOB]\nnotes=" + value + value + "\n", "", ""},
        {"a long value in another section", head + "[VM]\nfile1.Name=" + value + value + "\n", "", ""},
        {"a long value in UTF-16", Utf16Text(head + "notes=" + value + "n\n"), value, ""},
    };
    for (const auto& c : cases) {
        WriteFileText(File(), c.text);
        for (const TJobMetaData& md :
             {TJobMetaDataReader::ReadJobValues(File()), TJobMetaDataReader::Read(File())}) {
            EXPECT_EQ(md.FileExists, c.why.empty()) << c.label;
            EXPECT_EQ(md.nVersion, c.why.empty() ? 12000 : 0) << c.label;
            EXPECT_TRUE(md.notes == c.notes) << c.label << ": " << md.notes.size() << " bytes";
        }
        if (!c.why.empty()) {
            EXPECT_TRUE(HasLine(AppLog(), File() + " " + c.why + "; it is not read and counts as damaged."))
                << c.label;
        }
    }
}

TEST_F(JobMetaDataTest, VersionsAndMissingFile) {
    const struct {
        const char* version;
        int64_t n;
    } cases[] = {{"1.0", 10000}, {"1.1", 11000}, {"1.2", 12000}, {"1.10", 11000}, {"x", 0}, {"2", 20000}};
    for (const auto& c : cases) {
        WriteFileText(File(), std::string("[Job]\nconfig.version=") + c.version + "\n");
        EXPECT_EQ(TJobMetaDataReader::Read(File()).nVersion, c.n) << c.version;
    }
    const TJobMetaData missing = TJobMetaDataReader::Read(folder + "none");
    EXPECT_FALSE(missing.FileExists);
    EXPECT_EQ(missing.nVersion, 0);
    WriteFileText(File(), "[Job]\n");
    EXPECT_EQ(TJobMetaDataReader::Read(File()).configVersion, "0.0");
}

TEST_F(JobMetaDataTest, OldVersionsTakeTheHotFlagFromTheArchivedDescriptor) {
    const TBackupArchiveRecord ba = TAppDB::BARecordforArchiveID(job.ArchiveID);
    WriteFileText(folder + "Win.vmsd", "snapshot0.displayName = \"Tolvane temporary snapshot\"\n");
    WriteFileText(File(), "[Job]\nconfig.version=1.1\nhotBackup=false\n");
    EXPECT_FALSE(TJobMetaDataReader::WasRunningWhenBackedUp(ba).hotBackup);
    WriteFileText(File(), "[Job]\nconfig.version=1.0\nhotBackup=false\n");
    EXPECT_TRUE(TJobMetaDataReader::WasRunningWhenBackedUp(ba).hotBackup);
    WriteFileText(folder + "Win.vmsd", "snapshot0.displayName = \"Mine\"\n");
    WriteFileText(File(), "[Job]\nconfig.version=1.0\nhotBackup=true\n");
    EXPECT_FALSE(TJobMetaDataReader::WasRunningWhenBackedUp(ba).hotBackup);
}

TEST_F(JobMetaDataTest, RepairDropsTheTemporarySnapshotFromARestoredDescriptor) {
    const std::string restored = db.core.temp.Path() + "/restored/";
    fs::create_directories(restored);
    WriteFileText(restored + "Win.vmsd", ".encoding = \"UTF-8\"\n"
                                         "snapshot.lastUID = \"3\"\n"
                                         "snapshot.current = \"3\"\n"
                                         "snapshot0.uid = \"1\"\n"
                                         "snapshot0.displayName = \"Mine\"\n"
                                         "snapshot1.uid = \"3\"\n"
                                         "snapshot1.displayName = \"Tolvane temporary snapshot\"\n"
                                         "  snapshot1.disk0.fileName = \"Win-000002.vmdk\"\n"
                                         "snapshot.numSnapshots = \"2\"\n");
    TJobMetaDataReader::PatchHotBackupVmsdBug(job.sVmx, restored);
    EXPECT_EQ(ReadFileText(restored + "Win.vmsd"), ".encoding = \"UTF-8\"\n"
                                                   "snapshot.lastUID = \"3\"\n"
                                                   "snapshot.current = \"1\"\n"
                                                   "snapshot0.uid = \"1\"\n"
                                                   "snapshot0.displayName = \"Mine\"\n"
                                                   "snapshot.numSnapshots = \"1\"\n");
    EXPECT_TRUE(fs::exists(restored + "Win.vmsd.bak"));

    WriteFileText(restored + "Win.vmsd",
                  "snapshot.lastUID = \"1\"\nsnapshot.current = \"1\"\nsnapshot0.uid = \"1\"\n"
                  "snapshot0.displayName = \"Tolvane temporary snapshot\"\n"
                  "snapshot.numSnapshots = \"1\"\n");
    TJobMetaDataReader::PatchHotBackupVmsdBug(job.sVmx, restored);
    EXPECT_EQ(ReadFileText(restored + "Win.vmsd"),
              "snapshot.lastUID = \"1\"\nsnapshot.numSnapshots = \"0\"\n");

    // The temporary snapshot's prefix inside another line's value drops nothing and changes no count.
    const std::string mentioned = "snapshot.current = \"2\"\nsnapshot0.uid = \"2\"\n"
                                  "snapshot0.description = \"copy of snapshot1.vmsn\"\n"
                                  "snapshot0.displayName = \"Tolvane temporary snapshot was not here\"\n"
                                  "snapshot.numSnapshots = \"1\"\n";
    WriteFileText(restored + "Win.vmsd", mentioned);
    TJobMetaDataReader::dropLastSnapshotfromvmsd(restored + "Win.vmsd", restored + "Win.vmsd",
                                                 " snapshot1. ");
    EXPECT_EQ(ReadFileText(restored + "Win.vmsd"), mentioned);

    const std::string untouched = "snapshot0.displayName = \"Mine\"\n";
    WriteFileText(restored + "Win.vmsd", untouched);
    TJobMetaDataReader::PatchHotBackupVmsdBug(job.sVmx, restored);
    EXPECT_EQ(ReadFileText(restored + "Win.vmsd"), untouched);
}

} // namespace
