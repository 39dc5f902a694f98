#include "testbed/Md5sumTool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "worker/backup/ArchiveTree.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "ini/IniFile.h"
#include "metadata/JobMetaDataReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/jobrecord/JobStatusTrail.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string cBlankBar = "|" + std::string(75, ' ') + "|";
const std::string cDashBar = "|" + std::string(75, '-') + "|";

bool IsConfigName(const std::string& sName) {
    return EndsWith(sName, ".vmx") || EndsWith(sName, ".vmxf") || EndsWith(sName, ".nvram");
}

std::string StoredName(const std::string& sName) {
    return EndsWith(sName, ".vmx") ? sName.substr(0, sName.size() - 4) + ".tvx" : sName;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> RowNames(int ArchiveID) {
    std::vector<std::string> names;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(ArchiveID))
        names.push_back(row.FileName);
    return names;
}

// The real worker program backs up the machine of a sandbox, driving the fake VMware Fusion.
class BackupJobTest : public ::testing::Test {
protected:
    TBackupFixtureState backup{MachineWithAnOldConfiguration()};
    const std::string& sVmx = backup.sVmx;

    static TSampleMachine MachineWithAnOldConfiguration() {
        TSampleMachine vm = StandardSampleMachine("Win 10");
        // Another machine's configuration in the same folder is never copied.
        vm.extraFiles.push_back({"Old Copy.vmx", "displayName = \"Old Copy\"\n"});
        return vm;
    }
    // The machine's files in the order the worker lists them.
    std::vector<std::string> BundleFiles() const {
        std::vector<std::string> names = ListFolderNames(ExtractFilePath(sVmx));
        std::erase_if(names, [&](const std::string& n) {
            return n == "Old Copy.vmx" || !fs::is_regular_file(ExtractFilePath(sVmx) + n);
        });
        return names;
    }
    TBackupArchiveRecord RunOnDemandBackup() {
        backup.QueueOnDemandBackup();
        const TChildResult run = backup.RunWorker();
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
        return TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    }
    void ExpectFailedWith(const TBackupArchiveRecord& archive, const std::string& sInfo) {
        EXPECT_EQ(archive.Status, bsFailed);
        EXPECT_EQ(archive.Info, sInfo);
        EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
        EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
        EXPECT_EQ(backup.LogRows().back(), "8,2,0," + sInfo);
    }
    // The log of a backup opens and closes with its bars; after them come only the lines given.
    void ExpectBackupLogFramed(const std::vector<std::string>& after = {}) const {
        const std::vector<std::string> log = backup.WorkerLog();
        const auto start = std::find(log.begin(), log.end(), "Starting Backup Job");
        ASSERT_NE(start, log.end());
        ASSERT_GE(start - log.begin(), 2);
        EXPECT_EQ(*(start - 2), cBlankBar);
        EXPECT_EQ(*(start - 1), cDashBar);
        std::vector<std::string> end = {cBlankBar, cDashBar, ""};
        end.insert(end.end(), after.begin(), after.end());
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(end.size()), log.end()), end);
    }
};

TEST_F(BackupJobTest, ShutDownMachineIsCopiedWholeWithTheDigestsOfItsCopies) {
    const std::vector<std::string> files = BundleFiles();
    const TBackupArchiveRecord archive = RunOnDemandBackup();

    EXPECT_EQ(archive.Status, bsSuccess);
    EXPECT_EQ(archive.Info, "Finished");
    EXPECT_EQ(archive.iType, stOnDemand);
    EXPECT_EQ(archive.Volume, backup.sVolume);
    EXPECT_TRUE(StartsWith(archive.TargetPath, backup.sVolume + "/Tolvane/Archive/")) << archive.TargetPath;
    EXPECT_NE(archive.TargetPath.find("/OnDemand/"), std::string::npos) << archive.TargetPath;
    std::vector<std::string> stored = {"job.metadata"};
    for (const std::string& name : files)
        stored.push_back(StoredName(name));
    EXPECT_EQ(TBackupFixtureState::ArchivedFiles(archive.TargetPath), Sorted(stored));
    EXPECT_EQ(RowNames(archive.ID), files);
    TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
    uint64_t copied = 0;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
        copied += row.FileSize;
    EXPECT_EQ(archive.ProcessedSize, copied);
    EXPECT_EQ(archive.ProcessingFile, "");

    std::vector<std::string> rows = {"1,1,0," + JobWord(jtOnDemand), "1,1,1,backup shut down VM"};
    for (const std::string& name : files)
        rows.push_back("5,1,1," + name);
    rows.push_back("8,1,0,Finished");
    EXPECT_EQ(backup.LogRows(), rows);
    EXPECT_TRUE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    const TJobMetaData md = TJobMetaDataReader::Read(archive.TargetPath + "job.metadata");
    EXPECT_FALSE(md.hotBackup);
    EXPECT_EQ(md.Files.size(), files.size());
    ExpectBackupLogFramed();
}

TEST_F(BackupJobTest, RunningMachineIsCopiedFromATemporarySnapshot) {
    backup.vmware.Start(sVmx);
    const std::vector<std::string> files = BundleFiles();
    ASSERT_NE(std::find(files.begin(), files.end(), "Win 10.vmem"), files.end());
    const TBackupArchiveRecord archive = RunOnDemandBackup();

    EXPECT_EQ(archive.Status, bsSuccess);
    EXPECT_EQ(archive.Info, "Finished.");
    EXPECT_FALSE(backup.HasTemporarySnapshot());
    const std::vector<std::string> snapshotState = {"Win 10-Snapshot1.vmsn", "Win 10-Snapshot1.vmem"};
    std::vector<std::string> stored = {"job.metadata"}, names, rows = {"1,1,0," + JobWord(jtOnDemand)};
    std::vector<std::string> onDisk, configs;
    for (const std::string& name : files) {
        if (IsConfigName(name)) {
            configs.push_back(name);
            rows.push_back("5,1,1," + name);
        } else if (name != "Win 10.vmem") {
            onDisk.push_back(name);
        }
    }
    rows.insert(rows.end(), {"3,1,1,", "1,1,1,Backup running VM"});
    for (const std::string& name : onDisk)
        rows.push_back("5,1,1," + name);
    rows.push_back("5,1,1,Backup snapshot data");
    std::vector<std::string> inSnapshotFolder = configs;
    inSnapshotFolder.insert(inSnapshotFolder.end(), snapshotState.begin(), snapshotState.end());
    for (const std::string& name : inSnapshotFolder)
        rows.push_back("5,1,1," + name);
    rows.insert(rows.end(), {"4,1,1,", "8,1,0,Finished."});
    EXPECT_EQ(backup.LogRows(), rows);

    names = configs;
    names.insert(names.end(), onDisk.begin(), onDisk.end());
    for (const std::string& name : names)
        stored.push_back(StoredName(name));
    for (const std::string& name : inSnapshotFolder) {
        names.push_back("backupSnapshot/" + name);
        stored.push_back("backupSnapshot/" + StoredName(name));
    }
    EXPECT_EQ(RowNames(archive.ID), names);
    EXPECT_EQ(TBackupFixtureState::ArchivedFiles(archive.TargetPath), Sorted(stored));
    TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
    // Before the snapshot the configuration names the disk itself, after it the snapshot's delta disk.
    EXPECT_NE(ReadFileText(archive.TargetPath + "Win 10.tvx"),
              ReadFileText(archive.TargetPath + "backupSnapshot/Win 10.tvx"));
    EXPECT_TRUE(TJobMetaDataReader::Read(archive.TargetPath + "job.metadata").hotBackup);
    ExpectBackupLogFramed();
}

TEST_F(BackupJobTest, GuestThatKeepsWritingItsLogStillGivesAVerifiedBackup) {
    backup.vmware.Start(sVmx);
    // The guest writes between every two vmrun commands and all along the copy.
    backup.vmware.SetFault(TFakeFault::ffGuestWritesLog);
    backup.vmware.StartGuestLogWriter(sVmx, 20000, 1);
    const TBackupArchiveRecord archive = RunOnDemandBackup();

    EXPECT_EQ(archive.Info, "Finished.");
    EXPECT_EQ(archive.Status, bsSuccess);
    TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
    const std::string copied = ReadFileText(archive.TargetPath + "vmware.log");
    const std::string live = ReadFileText(ExtractFilePath(sVmx) + "vmware.log");
    // The log grew after it was copied; the copy is what it held at one moment.
    EXPECT_GT(live.size(), copied.size());
    EXPECT_EQ(live.substr(0, copied.size()), copied);
}

struct TSnapshotFault {
    const char* name;
    std::function<void(const TBackupFixtureState&)> arrange;
    std::string info;
    // What the archive folder holds afterwards.
    enum { acNothing, acConfiguration, acEverything } copied;
    bool snapshotLeft;
    // The worker's line after the job's log when the launch goes on past a failed job; empty for none.
    std::string trouble = {};
};

void PrintTo(const TSnapshotFault& fault, std::ostream* os) {
    *os << fault.name;
}

class BackupSnapshotFaultTest : public BackupJobTest, public ::testing::WithParamInterface<TSnapshotFault> {};

TEST_P(BackupSnapshotFaultTest, FailsWithItsReasonAndNeverReportsSuccess) {
    const TSnapshotFault& fault = GetParam();
    backup.vmware.Start(sVmx);
    fault.arrange(backup);
    const TBackupArchiveRecord archive = RunOnDemandBackup();

    ExpectFailedWith(archive, fault.info);
    EXPECT_EQ(backup.HasTemporarySnapshot(), fault.snapshotLeft);
    const std::vector<std::string> stored = TBackupFixtureState::ArchivedFiles(archive.TargetPath);
    const std::vector<std::string> configuration = {"Win 10.nvram", "Win 10.tvx", "Win 10.vmxf"};
    switch (fault.copied) {
    case TSnapshotFault::acNothing:
        EXPECT_EQ(stored, std::vector<std::string>{});
        break;
    case TSnapshotFault::acConfiguration:
        EXPECT_EQ(stored, configuration);
        break;
    case TSnapshotFault::acEverything:
        // Every file was copied, so the metadata that marks a whole archive is there.
        EXPECT_EQ(stored.size(), 14u);
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "job.metadata"), 1);
        TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
        break;
    }
    ExpectBackupLogFramed(fault.trouble.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{fault.trouble});
}

// The row the backup adds for its first file from the snapshot (after the three configuration files) is
// already in the user's database, as anyone with the user's rights can have put it there.
void PlantFileRowOfTheNextArchive(const TBackupFixtureState& b) {
    b.db.Exec("INSERT INTO \"BackupArchiveDetails\" (\"BackupArchiveID\", \"ID\", \"FileName\") VALUES "
              "(coalesce((SELECT \"seq\" FROM sqlite_sequence WHERE \"name\" = 'BackupArchive'), 0) + 1, 4, "
              "'planted')");
}

const std::string cDuplicateFileRow = "SQLite step failed: UNIQUE constraint failed: "
                                      "BackupArchiveDetails.BackupArchiveID, BackupArchiveDetails.ID";

INSTANTIATE_TEST_SUITE_P(
    Faults, BackupSnapshotFaultTest,
    ::testing::Values(
        TSnapshotFault{
            "NotTaken",
            [](const TBackupFixtureState& b) { b.vmware.SetFault(TFakeFault::ffSnapshotNotTaken); },
            "Failed, unable to take the backup snapshot", TSnapshotFault::acConfiguration, false},
        TSnapshotFault{
            "NotRemoved",
            [](const TBackupFixtureState& b) { b.vmware.SetFault(TFakeFault::ffSnapshotNotRemoved); },
            "Failed, unable to remove the backup snapshot", TSnapshotFault::acEverything, true},
        // A snapshot that an earlier run left is not this job's: it stays, and nothing is copied.
        TSnapshotFault{"AlreadyPresent",
                       [](const TBackupFixtureState& b) { b.vmware.LeaveTemporarySnapshot(b.sVmx); },
                       "Failed it already has a backup snapshot", TSnapshotFault::acNothing, true},
        // An error of the user's database that is not a bound ends the job, which takes its snapshot with
        // it, and never the launch: the same file would end every launch at the same place.
        TSnapshotFault{"DatabaseRefusesAFileRow", PlantFileRowOfTheNextArchive,
                       "Aborted: " + cDuplicateFileRow, TSnapshotFault::acConfiguration, false,
                       "tolvaneWorker: the job failed at an error of the user's database (" +
                           cDuplicateFileRow + "), the next cycle runs."}),
    [](const ::testing::TestParamInfo<TSnapshotFault>& param) { return param.param.name; });

// Two on-demand backups of one machine in one launch, as fast as the worker takes them (often within one
// second): each lies in a folder of its own, so deleting the first leaves the second whole, and the second
// restores with every file as the machine had it.
TEST_F(BackupJobTest, OnDemandArchivesNeverShareAFolder) {
    backup.QueueOnDemandBackup();
    backup.QueueOnDemandBackup();
    const TChildResult run = backup.RunWorker(4, 0);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    ASSERT_EQ(backup.LastArchiveID(), 2);
    const TBackupArchiveRecord first = TAppDB::BARecordforArchiveID(1);
    const TBackupArchiveRecord second = TAppDB::BARecordforArchiveID(2);
    ASSERT_EQ(first.Status, bsSuccess) << first.Info;
    ASSERT_EQ(second.Status, bsSuccess) << second.Info;
    ASSERT_NE(first.TargetPath, second.TargetPath);
    const std::vector<std::string> secondFiles = TBackupFixtureState::ArchivedFiles(second.TargetPath);

    const std::string restores = backup.db.sandbox.Base() + "/Restores";
    fs::create_directories(restores);
    ASSERT_NE(CurrentUserName(), "");
    TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    TAppDB::AddVMJobToQueue(sVmx, 0, first.ID, 0, "", jtDelete, Now());
    TAppDB::AddVMJobToQueue(sVmx, 0, second.ID, 0, restores, jtRestore, IncMilliSeconds(Now(), 1));
    const TChildResult jobs = backup.RunWorker(4, 0);
    ASSERT_EQ(jobs.iExitCode, 0) << jobs.sOutput;
    EXPECT_EQ(TAppDB::BARecordforArchiveID(first.ID).Status, bsDeleted);
    EXPECT_FALSE(fs::exists(first.TargetPath)) << first.TargetPath;
    EXPECT_EQ(TBackupFixtureState::ArchivedFiles(second.TargetPath), secondFiles);
    TBackupFixtureState::ExpectRowsMatchTheCopies(second.ID);
    const TBackupArchiveRecord restored = TAppDB::BARecordforArchiveID(second.ID);
    ASSERT_EQ(restored.Status, bsRestored) << restored.Info;

    const std::vector<std::string> bundles = ListFolderNames(restores);
    ASSERT_EQ(bundles.size(), 1u);
    std::vector<std::string> paths;
    for (const std::string& name : BundleFiles()) {
        if (EndsWith(name, ".vmx"))
            continue; // the restore renames the machine inside its configuration
        paths.push_back(ExtractFilePath(sVmx) + name);
        paths.push_back(restores + "/" + bundles[0] + "/" + name);
    }
    const auto digests = Md5sum(paths);
    ASSERT_EQ(digests.size(), paths.size());
    for (size_t i = 0; i < paths.size(); i += 2)
        EXPECT_EQ(digests.at(paths[i]), digests.at(paths[i + 1])) << paths[i + 1];
}

// The scheduler queues the machine's next run, the worker takes it when due and fills the schedule's
// rotation slots in turn, removing the archive that held a slot before. The worker's cycles run on a fixed
// clock: a launch just before each run queues it without taking it, one just after takes it.
TEST_F(BackupJobTest, ScheduledBackupsRotateThroughTheirSlots) {
    const TDateTime firstRun = *ISOToDateTime("2024-05-17T09:30:00.000");
    const int scheduleID = backup.AddDailySchedule(firstRun, 2);

    std::vector<TBackupArchiveRecord> archives;
    for (int run = 0; run < 3; ++run) {
        const TDateTime due = IncDay(firstRun, run);
        const TChildResult before = backup.RunWorker(1, 0, IncMilliSeconds(due, -1000));
        ASSERT_EQ(before.iExitCode, 0) << before.sOutput;
        ASSERT_EQ(backup.LastArchiveID(), run) << "run " << run << " taken before it was due";
        EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, scheduleID).Scheduled, DateTimeToISO(due));
        const TChildResult after = backup.RunWorker(1, 0, IncMilliSeconds(due, 1000));
        ASSERT_EQ(after.iExitCode, 0) << after.sOutput;
        ASSERT_EQ(backup.LastArchiveID(), run + 1) << "run " << run;
        archives.push_back(TAppDB::BARecordforArchiveID(run + 1));
    }
    const std::string slot1 = archives[0].TargetPath;
    EXPECT_TRUE(EndsWith(slot1, "/Date/" + PadNumber(scheduleID, 2) + "/01/")) << slot1;
    EXPECT_EQ(archives[1].TargetPath, slot1.substr(0, slot1.size() - 3) + "02/");
    EXPECT_EQ(archives[2].TargetPath, slot1);
    for (const TBackupArchiveRecord& archive : archives) {
        EXPECT_EQ(archive.iType, stDate);
        EXPECT_EQ(archive.ScheduleID, scheduleID);
        EXPECT_EQ(archive.Volume, backup.sVolume);
    }
    EXPECT_EQ(backup.db.QueryText("SELECT group_concat(\"Deleted\", '') FROM (SELECT \"Deleted\" FROM "
                                  "\"BackupArchive\" ORDER BY \"ID\")"),
              "YNN");
    const TBackupArchiveRecord last = TAppDB::BARecordforArchiveID(3);
    EXPECT_EQ(last.Status, bsSuccess);
    EXPECT_EQ(last.Info, "Finished");
    // The slot holds the newest archive only.
    EXPECT_EQ(TBackupFixtureState::ArchivedFiles(slot1),
              TBackupFixtureState::ArchivedFiles(archives[1].TargetPath));
    TBackupFixtureState::ExpectRowsMatchTheCopies(3);
    // The schedule's metadata describes the run just finished, as its Jobs row does.
    const TVMJobRecord job = TAppDB::VMJobRecordForJobSchedule(1, scheduleID);
    EXPECT_EQ(job.lastRunStatus, 1);
    const TIniFile schedule(slot1 + "../schedule.metadata");
    ASSERT_TRUE(schedule.Loaded());
    EXPECT_EQ(schedule.ReadString("vmjob", "lastRunStatus", ""), "1");
    EXPECT_EQ(schedule.ReadString("vmjob", "lastRunFinished", ""), job.lastRunFinished);
    EXPECT_EQ(schedule.ReadString("vmjob", "rotation", ""), "1");
}

} // namespace
