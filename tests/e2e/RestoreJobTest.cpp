/*
 * Runs the real worker program as a child process over restore requests queued in a sandboxed
 * database, against archives written by a sample-archive helper in the layout a backup leaves. The
 * fixture writes a sample machine, registers it, makes the volume's archive tree and records the
 * acting user, handing home and volume to an unprivileged account when one exists. Each test
 * writes an archive, damages its files, rows or folder where the case needs it, queues a restore
 * with Queue and runs the worker through RunWorker or Restore. It then checks the archive row
 * through Outcome, the bundle's file list and md5sum digests, the activity rows and the worker
 * log.
 */
#include "testbed/Md5sumTool.h"
#include "testbed/SampleMachine.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bundle and RenamedVmx build every expected name from this date, so the sample archives restored
// into a bundle must carry the same backup date.
const std::string cDate = "2024-05-17";

// The user the worker acts for: an unprivileged account that owns the sandbox's home when the tests run as
// root, so that the restored bundle shows whose it is; otherwise the user running them.
const std::optional<TTestAccount> cAccount = UnprivilegedAccount();

// Falls back to the current user when no unprivileged account is available, so the ownership
// checks still name a real account for getpwnam.
std::string TestOwner() {
    return cAccount ? cAccount->sName : CurrentUserName();
}

// Every entry below a folder, as paths relative to it.
std::vector<std::string> TreeOf(const std::string& sFolder) {
    // A missing or unreadable folder sets ec and ends the walk, giving a shorter or empty list
    // rather than an exception; links to folders are listed but not entered.
    std::vector<std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        entries.push_back(fs::relative(it->path(), sFolder).string());
    // Sorted so callers compare against a fixed order whatever order the directory walk yields.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The real worker program restores archives built as a backup leaves them, from queued requests.
class RestoreJobTest : public ::testing::Test {
protected:
    // Sandbox and database the worker child also uses; every path below is built inside its Home
    // or Base.
    TDatabaseFixtureState db;
    TSampleMachine vm = StandardSampleMachine("Web Server");
    // sOwner is filled at construction, before SetUp, so SetUp can already record it as the system
    // user.
    std::string sVmx, sVolume, sTarget, sOwner = TestOwner();

    void SetUp() override {
        // Written first, before anything else touches the sandbox.
        db.sandbox.WriteEnvironmentFile();
        sVmx = vm.Write(db.sandbox.Home() + "/Virtual Machines");
        TAppDB::AddVirtualMachine(vm.uuidBios, sVmx, vm.name, false);
        sVolume = db.sandbox.Base() + "/Volumes/Backup";
        // Archive folders are expected under Volume/Tolvane/Archive;
        // ArchivesThatCannotBeRestoredFail relies on this tree to place folders inside and outside
        // it.
        fs::create_directories(sVolume + "/Tolvane/Archive");
        sTarget = db.sandbox.Home() + "/Restores";
        // The owner recorded here is the uid the restored bundle must end up with, as OwnerOf
        // checks.
        TAppDB::SystemSetUserID(sOwner, "staff", "");
        // Only when running as root: the account that the worker acts for must own home and volume
        // to read the archive and write the bundle.
        if (cAccount) {
            HandHomeTo(db, *cAccount);
            GiveTree(sVolume, *cAccount);
        }
    }
    void Queue(int ArchiveID, TJobType eType) {
        // The due time is one minute in the past, so the request is already due when the worker's
        // first cycle looks at the queue.
        TAppDB::AddVMJobToQueue(sVmx, 0, ArchiveID, 0, sTarget, eType, IncMilliSeconds(Now(), -60'000));
    }
    TChildResult RunWorker(int iCycles = 3) {
        // Short pauses keep a launch brief; three cycles by default, and callers pass more when
        // they queue more requests.
        return RunTestWorker(db.sandbox, {.iCycles = iCycles, .iCyclePauseMs = 10, .iHaltPauseMs = 50});
    }
    // Queues one restore and runs the worker over it.
    void Restore(int ArchiveID, TJobType eType) {
        // ASSERT_EQ below only returns from this helper on a nonzero exit, so the calling test
        // goes on to its own checks, which then fail with the output already shown.
        Queue(ArchiveID, eType);
        const TChildResult run = RunWorker();
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    }
    std::string Bundle(const std::string& sNumber = "") const {
        // For example sNumber " (4)" gives sTarget + "/Web Server - backup 2024-05-17
        // (4).vmwarevm", the name used once the plain one is taken.
        return sTarget + "/Web Server - backup " + cDate + sNumber + ".vmwarevm";
    }
    bool Logged(const std::string& sLine) const { return HasLogMessage(db.sandbox.WorkerLogFile(), sLine); }
    std::vector<std::string> LogRows() const { return db.ActivityRows(); }
    // Changes a column of an archive row as a damaged database or another disk would have it.
    void SetArchiveText(int ArchiveID, const std::string& sColumn, const std::string& sValue) const {
        // The column name is pasted into the SQL because identifiers cannot be bound; callers pass
        // only fixed literal column names, while the ID and value are bound as ?1 and ?2.
        TSqlStatement q(TAppDB::Connection(),
                        ("UPDATE \"BackupArchive\" SET \"" + sColumn + "\" = ?2 WHERE \"ID\" = ?1").c_str());
        q.Bind(1, ArchiveID).Bind(2, sValue).Execute();
    }
    std::string Outcome(int ArchiveID) const {
        const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(ArchiveID);
        // Status number and info text joined by one space, e.g. "2 Restore failed tests", so one
        // comparison checks both.
        return std::to_string(r.Status) + " " + r.Info;
    }
    // The source's text of the .vmx with the restored display name.
    std::string RenamedVmx(const std::string& sVmxText, const std::string& sNumber = "") const {
        std::string text = sVmxText;
        // Only the exact display name line is rewritten; any other text in the .vmx must come back
        // unchanged for the comparison to hold.
        ReplaceAll(text, "displayName = \"Web Server\"",
                   "displayName = \"Web Server - backup " + cDate + sNumber + "\"");
        return text;
    }
    // Each restored file against the source file of the same name, both digested by md5sum.
    void ExpectSameDigests(const std::string& sRestored, const std::map<std::string, std::string>& sources) {
        // Restored and source paths go into one list so a single Md5sum call digests them all.
        std::vector<std::string> paths;
        for (const auto& [name, source] : sources) {
            paths.push_back(sRestored + "/" + name);
            paths.push_back(source);
        }
        const auto digests = Md5sum(paths);
        for (const auto& [name, source] : sources) {
            // A missing source digest stops the check; a missing restored digest is compared as an
            // empty string, so it shows as a mismatch naming the file instead of throwing from
            // at().
            ASSERT_TRUE(digests.count(source)) << source;
            EXPECT_EQ(digests.count(sRestored + "/" + name) ? digests.at(sRestored + "/" + name) : "",
                      digests.at(source))
                << name;
        }
    }
};

TEST_F(RestoreJobTest, ShutDownMachineComesBackWholeInANewBundle) {
    const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
    Restore(archive.ArchiveID, jtRestore);

    EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    // vm.FileNames() is the sorted list ListFolderNames is compared against, so the bundle must
    // hold exactly the source's files and nothing else.
    std::vector<std::string> expected = vm.FileNames();
    EXPECT_EQ(ListFolderNames(Bundle()), expected);
    // The target must hold only the new bundle: no stray folder or temporary file is left beside
    // it.
    EXPECT_EQ(ListFolderNames(sTarget), std::vector<std::string>{fs::path(Bundle()).filename().string()});
    std::map<std::string, std::string> sources;
    for (const std::string& name : expected)
        if (name != vm.VmxName())
            sources[name] = ExtractFilePath(sVmx) + name;
    ExpectSameDigests(Bundle(), sources);
    EXPECT_EQ(ReadFileText(Bundle() + "/" + vm.VmxName()), RenamedVmx(vm.VmxText()));
    EXPECT_EQ(OwnerOf(Bundle()), ::getpwnam(sOwner.c_str())->pw_uid);

    // Expected order: the job's start row, one row per file in the order vm.Files() yields, then
    // the closing row.
    std::vector<std::string> rows{"1,1,0,restore"};
    for (const auto& [name, bytes] : vm.Files())
        rows.push_back("7,1,1," + name);
    rows.push_back("8,1,0,Restored");
    EXPECT_EQ(LogRows(), rows);
    EXPECT_TRUE(Logged("Starting Restore Job"));
    EXPECT_TRUE(Logged("Created target folder " + Bundle()));
    // The log names the stored path inside the archive folder, which is where the worker reads
    // from.
    EXPECT_TRUE(Logged("Restoring file: " + archive.StoredPath(vm.VmxName())));
    // The archive is only read.
    EXPECT_TRUE(fs::exists(archive.StoredPath(vm.VmxName())));
}

TEST_F(RestoreJobTest, HotBackupRestoresShutDownOrInItsSavedRunningState) {
    TSampleMachine after;
    const TSampleArchiveSpec spec = HotBackupArchiveSpec(vm, sVolume, sVmx, after);
    const std::string sAfter = ExtractFilePath(after.Write(db.sandbox.Base() + "/after"));
    const std::string vmsn = "Web Server-Snapshot1.vmsn", vmem = "Web Server-Snapshot1.vmem";
    const struct {
        TJobType eType;
        bool bRunning;
    } cases[] = {{jtRestore, false}, {jtRestoreRunning, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bRunning ? "running" : "shut down");
        // Clearing the target before each pass keeps the bundle name free, so both passes expect
        // the unnumbered Bundle().
        fs::remove_all(sTarget);
        // A fresh archive per pass, since the end of each pass removes the folder it used.
        const TSampleArchive archive = WriteSampleArchive(spec);
        Restore(archive.ArchiveID, c.eType);

        EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
        std::vector<std::string> names = vm.FileNames();
        std::map<std::string, std::string> sources;
        for (const std::string& name : names)
            if (name != vm.VmxName())
                sources[name] = ExtractFilePath(sVmx) + name;
        std::string vmx = RenamedVmx(vm.VmxText());
        // Only a running-state restore adds the snapshot's memory and state files, taken from the
        // machine as it was after the snapshot, and appends the checkpoint line naming the state
        // file to the .vmx.
        if (c.bRunning) {
            names.insert(names.end(), {vmem, vmsn});
            std::sort(names.begin(), names.end());
            sources[vmsn] = sAfter + vmsn;
            sources[vmem] = sAfter + vmem;
            vmx += "checkpoint.vmState = \"" + vmsn + "\"\n";
        }
        EXPECT_EQ(ListFolderNames(Bundle()), names);
        ExpectSameDigests(Bundle(), sources);
        EXPECT_EQ(ReadFileText(Bundle() + "/" + vm.VmxName()), vmx);
        // Both files are present in this archive, so the worker must not report the state file as
        // missing.
        EXPECT_EQ(Logged("Virtual machine state file is missing cannot restore to running state."), false);
        fs::remove_all(archive.sFolder);
    }
}

TEST_F(RestoreJobTest, RunningStateRequestOfAShutDownBackupRestoresItShutDown) {
    const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
    // An archive without snapshot files has no saved state, so a running-state request must still
    // restore it shut down, with the .vmx carrying no checkpoint line.
    Restore(archive.ArchiveID, jtRestoreRunning);
    EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
    EXPECT_EQ(ReadFileText(Bundle() + "/" + vm.VmxName()), RenamedVmx(vm.VmxText()));
}

TEST_F(RestoreJobTest, DamagedArchivedFilesFailTheRestoreButNotTheOtherFiles) {
    const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
    const std::string corrupted = "Virtual Disk-s001.vmdk", truncated = "Virtual Disk-s002.vmdk";
    const std::string missing = "vmware.log";
    // The recorded digest is read before the damage so the log line can be matched against it
    // below.
    std::string bytes = ReadFileText(archive.StoredPath(corrupted));
    std::string recorded;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ArchiveID))
        if (row.FileName == corrupted)
            recorded = row.Hash;
    // Flips one bit of the middle byte; the size stays the same, so only the digest check can
    // catch it.
    bytes[bytes.size() / 2] ^= 0x20;
    WriteFileText(archive.StoredPath(corrupted), bytes);
    // Cutting the file to 100 bytes fails two checks, the size and the digest, giving two rows for
    // the one file.
    fs::resize_file(archive.StoredPath(truncated), 100);
    fs::remove(archive.StoredPath(missing));
    Restore(archive.ArchiveID, jtRestore);

    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Restore failed tests");
    const auto rows = LogRows();
    EXPECT_EQ(rows.back(), "8,2,0,Restore failed tests");
    const auto has = [&](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    EXPECT_TRUE(has("7,2,1," + corrupted + " md5 sum failed comparison."));
    EXPECT_TRUE(has("7,2,1," + truncated + " file size differs from original."));
    EXPECT_TRUE(has("7,2,1," + truncated + " md5 sum failed comparison."));
    EXPECT_TRUE(has("7,2,1," + missing + " backup source file not found."));
    // A damaged file must not also get a passing row.
    EXPECT_FALSE(has("7,1,1," + corrupted));
    // Every other file was still restored and passed.
    EXPECT_TRUE(has("7,1,1," + vm.VmxName()));
    EXPECT_TRUE(has("7,1,1,vmware-0.log"));
    // The damaged copy is still written to the bundle; its digest as restored is what the worker
    // logs on the right of the mismatch.
    const std::string digest = Md5sum({Bundle() + "/" + corrupted}).begin()->second;
    EXPECT_TRUE(Logged("md5 sum mismatch " + corrupted + " \"" + recorded + "\" <> \"" + digest + "\""));
    EXPECT_TRUE(Logged("Error - file not found " + archive.StoredPath(missing)));
    // The display name changes even when the configuration file is the one that failed.
    EXPECT_EQ(ReadFileText(Bundle() + "/" + vm.VmxName()), RenamedVmx(vm.VmxText()));
}

// A file row without a digest stands for a copy that never ended, and an archive without its metadata for
// a backup that did not finish: what there is comes back all the same, but never as a good restore.
TEST_F(RestoreJobTest, UnverifiedFilesAndUnfinishedArchivesNeverRestoreAsGood) {
    const std::string disk = "Virtual Disk-s001.vmdk";
    const struct {
        const char* what;
        std::function<void(const TSampleArchive&)> arrange;
        std::string outcome;
        std::string row; // an activity row the restore writes
    } cases[] = {
        {"a row without a digest",
         [&](const TSampleArchive& a) {
             // An empty hash with HashType 0 makes the row look like a copy that never finished,
             // with nothing to verify against.
             db.Exec("UPDATE \"BackupArchiveDetails\" SET \"Hash\" = '', \"HashType\" = 0 WHERE "
                     "\"BackupArchiveID\" = " +
                     std::to_string(a.ArchiveID) + " AND \"FileName\" = '" + disk + "'");
         },
         "2 Restore failed tests", "7,2,1," + disk + " not verified."},
        {"no metadata", [](const TSampleArchive& a) { fs::remove(a.sFolder + "job.metadata"); },
         "2 Restore failed, the archive is incomplete.",
         "7,2,1,The archive is incomplete, its backup did not finish."},
        {"a pipe for metadata",
         [](const TSampleArchive& a) {
             fs::remove(a.sFolder + "job.metadata");
             // A pipe in place of the metadata must count as missing metadata, and the worker must
             // not block reading it; ASSERT here ends only the arrange step.
             ASSERT_EQ(::mkfifo((a.sFolder + "job.metadata").c_str(), 0600), 0);
         },
         "2 Restore failed, the archive is incomplete.",
         "7,2,1,The archive is incomplete, its backup did not finish."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sTarget);
        const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
        c.arrange(archive);
        Restore(archive.ArchiveID, jtRestore);

        EXPECT_EQ(Outcome(archive.ArchiveID), c.outcome);
        const auto rows = LogRows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end());
        // In every case the disk is still copied byte for byte, though the outcome is a failure.
        EXPECT_EQ(ReadFileText(Bundle() + "/" + disk), ReadFileText(archive.StoredPath(disk)));
        fs::remove_all(archive.sFolder);
    }
}

TEST_F(RestoreJobTest, StoredNamesThatLeaveTheArchiveFolderRestoreNothing) {
    TSampleMachine after;
    const TSampleArchive archive = WriteSampleArchive(HotBackupArchiveSpec(vm, sVolume, sVmx, after));
    // Bait where each name would lead if it were followed.
    const std::string bait = db.sandbox.Base() + "/bait";
    fs::create_directories(bait);
    WriteFileText(bait + "/secret.vmdk", "secret");
    // sFolder ends with a slash, so these files lie in the archive folder's parent, where a name
    // with .. would lead.
    WriteFileText(archive.sFolder + "../escape.vmdk", "escape");
    WriteFileText(archive.sFolder + "../escape.vmsn", "escape");
    fs::create_directories(archive.sFolder + "sub");
    WriteFileText(archive.sFolder + "sub/deep.vmdk", "deep");
    const std::vector<std::string> unsafe{"../escape.vmdk",
                                          bait + "/secret.vmdk",
                                          "backupSnapshot/../../escape.vmsn",
                                          "sub/deep.vmdk",
                                          "line\nbreak.vmdk",
                                          "..",
                                          ""};
    // New rows are numbered after the rows the sample archive already has, so their line numbers
    // do not clash.
    int line = static_cast<int>(TAppDB::BackupArchiveDetailsList(archive.ArchiveID).size());
    for (const std::string& name : unsafe)
        TAppDB::AddFileToArchiveDetails(archive.ArchiveID, ++line, name, 6, "");
    Restore(archive.ArchiveID, jtRestoreRunning);

    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Restore failed tests");
    // No entry named escape may appear anywhere under Home, bundle included.
    for (const std::string& entry : TreeOf(db.sandbox.Home()))
        EXPECT_EQ(entry.find("escape"), std::string::npos) << entry;
    EXPECT_FALSE(fs::exists(Bundle() + "/secret.vmdk"));
    EXPECT_FALSE(fs::exists(Bundle() + "/deep.vmdk"));
    const auto rows = LogRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "7,2,1,../escape.vmdk is not a plain file name and is not restored."),
              rows.end());
    // The row shows the name with its line break removed, so one stored name cannot split the row
    // in two.
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "7,2,1,linebreak.vmdk is not a plain file name and is not restored."),
              rows.end());
    // The saved state is still taken from the safe snapshot row.
    EXPECT_NE(ReadFileText(Bundle() + "/" + vm.VmxName())
                  .find("checkpoint.vmState = \"Web Server-Snapshot1.vmsn\""),
              std::string::npos);
}

TEST_F(RestoreJobTest, SnapshotFolderThatIsALinkIsNotFollowed) {
    TSampleMachine after;
    const TSampleArchive archive = WriteSampleArchive(HotBackupArchiveSpec(vm, sVolume, sVmx, after));
    const std::string elsewhere = db.sandbox.Base() + "/elsewhere";
    // The real snapshot folder moves outside the archive and a link takes its place, so its files
    // are reachable only through the link.
    fs::rename(archive.sFolder + "backupSnapshot", elsewhere);
    fs::create_directory_symlink(elsewhere, archive.sFolder + "backupSnapshot");
    Restore(archive.ArchiveID, jtRestoreRunning);

    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Restore failed tests");
    EXPECT_FALSE(fs::exists(Bundle() + "/Web Server-Snapshot1.vmsn"));
    EXPECT_TRUE(Logged("Error - not a regular file " +
                       archive.StoredPath("backupSnapshot/Web Server-Snapshot1.vmsn")));
}

TEST_F(RestoreJobTest, ArchivesThatCannotBeRestoredFail) {
    const std::string outside =
        "Restore failed, the archive folder is not in the archive tree of its volume.";
    // ArchiveID is filled once each archive is written, so the outcomes can be looked up after the
    // single worker launch.
    struct TCase {
        const char* sWhat;
        std::string sInfo;
        int ArchiveID = 0;
    };
    std::vector<TCase> cases{
        {"folder moved outside the tree", outside},
        {"folder named through ..", outside},
        {"folder reached through a link", outside},
        {"another volume", outside},
        {"folder missing", "Restore failed, the archive folder was not found."},
        {"no file rows", "Restore failed, the archive lists no files."},
        {"nothing restorable", "Restore failed, no file was restored."},
        {"compressed", "Restore failed, the archive is compressed: decompress it first."}};
    // The index picks the damage in the switch and the two ifs above it, so the order of cases
    // must match it.
    for (size_t i = 0; i < cases.size(); ++i) {
        TSampleArchiveSpec spec = ShutDownArchiveSpec(vm, sVolume, sVmx);
        // A different backup date per case gives each archive its own folder and row.
        spec.sBackupDateTime = "2024-05-" + std::to_string(10 + i) + "T08:00:00.000";
        if (i == 5)
            spec.files.clear();
        if (i == 6) {
            // With every file moved into the snapshot list, a shut-down restore has nothing left
            // to take.
            spec.snapshotFiles = spec.files;
            spec.files.clear();
        }
        const TSampleArchive archive = WriteSampleArchive(spec);
        cases[i].ArchiveID = archive.ArchiveID;
        // sFolder ends with a slash, so parent_path gives the archive folder itself without its
        // trailing slash.
        const std::string folder = fs::path(archive.sFolder).parent_path().string();
        const std::string elsewhere = sVolume + "/Elsewhere" + std::to_string(i);
        switch (i) {
        case 0:
            fs::rename(folder, elsewhere);
            SetArchiveText(archive.ArchiveID, "TargetPath", elsewhere + "/");
            break;
        case 1:
            fs::rename(folder, elsewhere);
            // The path begins inside the tree and climbs out through ..; Elsewhere1 is where case
            // 1 moved its folder.
            SetArchiveText(archive.ArchiveID, "TargetPath", sVolume + "/Tolvane/Archive/../../Elsewhere1/");
            break;
        case 2:
            fs::rename(folder, elsewhere);
            // The link sits inside the archive tree but leads to a folder outside it.
            fs::create_directory_symlink(elsewhere, sVolume + "/Tolvane/Archive/link");
            SetArchiveText(archive.ArchiveID, "TargetPath", sVolume + "/Tolvane/Archive/link/");
            break;
        case 3:
            // The folder stays in place, but the row now names a volume whose tree does not hold
            // it.
            SetArchiveText(archive.ArchiveID, "Volume", db.sandbox.Base() + "/Volumes/Other");
            break;
        case 4:
            fs::remove_all(archive.sFolder);
            break;
        case 7:
            SetArchiveText(archive.ArchiveID, "Compressed", "Y");
            break;
        }
        Queue(archive.ArchiveID, jtRestore);
    }
    // No archive row has ID 999, so this request fails for a missing record; it is queued last, so
    // its closing row ends the log.
    Queue(999, jtRestore);
    // Extra cycles beyond the queue length leave room for every queued request to be handled in
    // this one launch.
    const TChildResult run = RunWorker(static_cast<int>(cases.size()) + 3);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    for (const TCase& c : cases)
        EXPECT_EQ(Outcome(c.ArchiveID), "2 " + c.sInfo) << c.sWhat;
    const auto rows = LogRows();
    EXPECT_EQ(rows.back(), "8,2,0,Restore failed, the archive record was not found.");
    // One closing row per case plus one for the missing record: no request ends without one.
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("8,"); }),
        static_cast<long>(cases.size()) + 1);
    // Only the archive whose files were all passed over had a folder made, and it went again, empty.
    EXPECT_EQ(ListFolderNames(sTarget), std::vector<std::string>{});
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

TEST_F(RestoreJobTest, TakenNamesGiveTheNextNumberAndLinksAreNeverWrittenThrough) {
    const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
    const std::string outside = db.sandbox.Base() + "/outside", nowhere = db.sandbox.Base() + "/nowhere";
    fs::create_directories(sTarget);
    fs::create_directories(outside);
    // Every name the worker could pick first is taken: a folder holding a user's file, a link to
    // an empty folder, a link to nothing, and a plain file.
    fs::create_directory(Bundle());
    WriteFileText(Bundle() + "/mine.txt", "kept");
    fs::create_directory_symlink(outside, Bundle(" (1)"));
    fs::create_directory_symlink(nowhere, Bundle(" (2)"));
    WriteFileText(Bundle(" (3)"), "a file");
    // The taken names are given to the account so the worker acting for it meets the same
    // ownership it would in a user's folder.
    if (cAccount)
        GiveTree(sTarget, *cAccount);
    Restore(archive.ArchiveID, jtRestore);

    EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
    EXPECT_EQ(ListFolderNames(Bundle()), std::vector<std::string>{"mine.txt"});
    // The link's target stays empty and the dangling link's target is never created, so neither
    // link was written through.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_TRUE(fs::is_symlink(Bundle(" (1)")));
    EXPECT_EQ(ReadFileText(Bundle(" (3)")), "a file");
    // Numbers 1 to 3 are taken, so the restore lands in " (4)", and its display name carries the
    // same number.
    EXPECT_EQ(ListFolderNames(Bundle(" (4)")), vm.FileNames());
    EXPECT_EQ(ReadFileText(Bundle(" (4)") + "/" + vm.VmxName()), RenamedVmx(vm.VmxText(), " (4)"));
}

TEST_F(RestoreJobTest, HotBackupOfTheFirstMetadataVersionIsRepaired) {
    // Version 1.0 archived the descriptor that still named the temporary snapshot and the memory file as
    // the machine wrote it during the copy.
    TSampleMachine after;
    TSampleArchiveSpec spec = HotBackupArchiveSpec(vm, sVolume, sVmx, after);
    const std::string vmsd = vm.name + ".vmsd", vmem = vm.name + ".vmem";
    for (const auto& [name, bytes] : after.Files())
        if (name == vmsd)
            spec.files.emplace_back(name, bytes);
    // The memory file is recorded with 'm' bytes, then rewritten below with 'w' bytes of the same
    // size, so the stored copy no longer matches its recorded digest.
    spec.files.emplace_back(vmem, std::string(4096, 'm'));
    for (const char* version : {"1.0", "1.1"}) {
        SCOPED_TRACE(version);
        // Target and archive are cleared each pass so both versions restore to the unnumbered
        // bundle.
        fs::remove_all(sTarget);
        spec.sMetaDataVersion = version;
        const TSampleArchive archive = WriteSampleArchive(spec);
        // The size stays at 4096, so only the digest tells the stored memory file from the
        // recorded one.
        WriteFileText(archive.StoredPath(vmem), std::string(4096, 'w'));
        Restore(archive.ArchiveID, jtRestore);

        const std::string restoredVmsd = ReadFileText(Bundle() + "/" + vmsd);
        // Only version 1.0 is patched: the temporary snapshot is removed from the .vmsd, the
        // archived .vmsd is kept beside it as .bak, and the rewritten memory file does not fail
        // the restore.
        if (std::string(version) == "1.0") {
            EXPECT_EQ(Outcome(archive.ArchiveID), "6 Restored");
            EXPECT_EQ(restoredVmsd.find("Tolvane temporary snapshot"), std::string::npos);
            EXPECT_NE(restoredVmsd.find("snapshot.numSnapshots = \"0\""), std::string::npos);
            EXPECT_EQ(ReadFileText(Bundle() + "/" + vmsd + ".bak"), ReadFileText(archive.StoredPath(vmsd)));
            EXPECT_TRUE(Logged("Restoring backup with broken vmsd file, will have to patch that."));
        } else {
            // Version 1.1 gets no patch: the .vmsd comes back exactly as stored, no .bak is made,
            // and the altered memory file fails the restore.
            EXPECT_EQ(Outcome(archive.ArchiveID), "2 Restore failed tests");
            EXPECT_EQ(restoredVmsd, ReadFileText(archive.StoredPath(vmsd)));
            EXPECT_FALSE(fs::exists(Bundle() + "/" + vmsd + ".bak"));
        }
        fs::remove_all(archive.sFolder);
    }
}

// A job that breaks off at an error of the user's database fails with its reason and leaves the folder to
// the user; the launch goes on, since the same file would end every launch at the same place.
TEST_F(RestoreJobTest, JobThatBreaksOffIsRecordedAsFailedAndItsFolderIsTheUsers) {
    const TSampleArchive archive = WriteSampleArchive(ShutDownArchiveSpec(vm, sVolume, sVmx));
    // The log takes one more row, the job's start, then its numbers run out, as a full disk would refuse it.
    db.RunOutOfLogNumbers(1);
    Queue(archive.ArchiveID, jtRestore);
    const TChildResult run = RunWorker();

    // The launch still exits with 0, since the failure ends only this job.
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    EXPECT_EQ(r.Status, bsFailed);
    // The reason is stored after the "Aborted: " prefix and carries the database's own error text,
    // which names the disk as full.
    EXPECT_TRUE(r.Info.starts_with("Aborted: ")) << r.Info;
    EXPECT_NE(r.Info.find("full"), std::string::npos) << r.Info;
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    // The partly filled bundle stays in place and is owned by the user the worker acts for.
    EXPECT_EQ(OwnerOf(Bundle()), ::getpwnam(sOwner.c_str())->pw_uid);
}

} // namespace
