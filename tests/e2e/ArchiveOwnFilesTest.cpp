#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The disk fills up at one of the files a backup writes of its own into the archive tree, beside the
// machine's copies.
struct TDiskFullCase {
    const char* name;
    std::string sFileName;
    bool bRunning;
    bool bScheduled;
    // The file is written once the archive row is added (not so in the machine folder, which gets its
    // files before).
    bool bArchiveBegun;
};

void PrintTo(const TDiskFullCase& c, std::ostream* os) {
    *os << c.name;
}

// Every file of the folder tree whose name is the file's or begins with it: a half-written file or a
// temporary one left beside it.
std::vector<std::string> FilesNamed(const std::string& sRoot, const std::string& sName) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sRoot))
        if (entry.path().filename().string().starts_with(sName))
            found.push_back(entry.path().string());
    return found;
}

// The real worker backs up the machine of a sandbox onto a backup disk that fills up exactly at one of
// the files the backup writes of its own: the backup fails with the disk's answer, in the archive row,
// the activity log and the worker's log alike, and nothing of that file is left to pass for a good one.
class ArchiveOwnFilesTest : public ::testing::TestWithParam<TDiskFullCase> {
protected:
    TBackupFixtureState backup;

    // One backup by the worker with the disk full at the file: a launch just before a scheduled run is due
    // queues it, one just after takes it; an on-demand backup is queued and taken at once.
    void RunBackup(const TDiskFullCase& c) const {
        TWorkerKnobs knobs = TBackupFixtureState::Knobs(3, 10);
        knobs.sDiskFullFile = c.sFileName;
        if (c.bScheduled) {
            const TDateTime due = *ISOToDateTime("2024-05-17T09:30:00.000");
            backup.AddDailySchedule(due, 2);
            knobs.iCycles = 1;
            knobs.iCyclePauseMs = 0;
            knobs.clock = IncMilliSeconds(due, -1000);
            const TChildResult before = RunTestWorker(backup.db.sandbox, knobs, {}, 300);
            ASSERT_EQ(before.iExitCode, 0) << before.sOutput;
            knobs.clock = IncMilliSeconds(due, 1000);
        } else {
            backup.QueueOnDemandBackup();
        }
        const TChildResult run = RunTestWorker(backup.db.sandbox, knobs, {}, 300);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    }
};

TEST_P(ArchiveOwnFilesTest, DiskThatFillsUpAtItFailsTheBackupWithTheReason) {
    const TDiskFullCase& c = GetParam();
    if (c.bRunning)
        backup.vmware.Start(backup.sVmx);
    ASSERT_NO_FATAL_FAILURE(RunBackup(c));

    const std::string info = "Unable to write " + c.sFileName + ": No space left on device";
    const std::vector<std::string> log = backup.LogRows();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "8,2,0," + info);
    EXPECT_FALSE(HasLine(log, "8,1,0,Finished"));
    EXPECT_FALSE(HasLine(log, "8,1,0,Finished."));
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_FALSE(backup.HasTemporarySnapshot());
    const std::vector<std::string> workerLog = backup.WorkerLog();
    EXPECT_TRUE(HasLine(workerLog, "Job for " + backup.sVmx + " " + info));
    EXPECT_TRUE(std::any_of(workerLog.begin(), workerLog.end(), [&](const std::string& line) {
        return line.starts_with("Unable to write " + backup.sVolume + "/") &&
               EndsWith(line, "/" + c.sFileName + ": No space left on device");
    })) << "no line names the file and the disk's answer";
    EXPECT_EQ(FilesNamed(backup.sVolume, c.sFileName), std::vector<std::string>{});

    const int archiveID = backup.LastArchiveID();
    if (!c.bArchiveBegun) {
        // The machine folder could not take its files: no archive is begun, nothing is copied.
        EXPECT_EQ(archiveID, 0);
        return;
    }
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(archiveID);
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, info);
    if (c.bScheduled) {
        EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, archive.ScheduleID).lastRunStatus, bsFailed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DiskFull, ArchiveOwnFilesTest,
    ::testing::Values(TDiskFullCase{"JobMetaDataShutDown", "job.metadata", false, false, true},
                      TDiskFullCase{"JobMetaDataRunning", "job.metadata", true, false, true},
                      TDiskFullCase{"MachineInfo", "vminfo.metadata", false, false, false},
                      TDiskFullCase{"HintFile", "Win 10.hint", false, false, false},
                      TDiskFullCase{"ScheduleMetaData", "schedule.metadata", false, true, true}),
    [](const ::testing::TestParamInfo<TDiskFullCase>& param) { return param.param.name; });

} // namespace
