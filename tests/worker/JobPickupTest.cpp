#include "tests/support/DatabaseSupport.h"

#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"
#include "worker/run/JobPickup.h"
#include "worker/run/WorkerCommandLine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class JobPickupTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    const std::string vmx = "/VMs/a.vmwarevm/a.vmx";

    void SetUp() override {
        sProgName = "tolvaneWorker";
        TAppDB::AddVirtualMachine("u", vmx, "A", false);
    }
    void Queue(TJobType type, int archive = 0, int schedule = 0, const std::string& target = "") {
        TAppDB::AddVMJobToQueue(vmx, type == jtBackup ? 1 : 0, archive, schedule, target, type,
                                IncMilliSeconds(Now(), -60'000));
    }
    long long QueueRows() { return db.QueryInt("SELECT count(*) FROM WorkQueue"); }
    // The job taken, once it has ended and its outcome cleared its mark.
    static TjobWorker TakeAndEnd(bool bBackupEnabled = true) {
        const TjobWorker job = CheckIfNewJob(bBackupEnabled);
        TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
        return job;
    }
    void Settings(const std::string& sValue) {
        WriteFileText(sUserAppSupportPath + "generalSettings.ini",
                      "[General]\nBackup.Enabled=" + sValue + "\n");
    }
};

TEST_F(JobPickupTest, CommandLineRequestComesFirstAndRunsOnce) {
    Queue(jtRestore, 5, 0, "/Users/me/Restores/");
    sBackupNowVmx = "/VMs/b.vmx";
    TjobWorker job = CheckIfNewJob(true);
    EXPECT_EQ(job.JobType, jtOnDemand);
    EXPECT_EQ(job.ScheduleType, stOnDemand);
    EXPECT_EQ(job.sVmx, "/VMs/b.vmx");
    EXPECT_EQ(DateTimeToISO(job.dtStart), "1999-09-09T00:00:00.000");
    EXPECT_EQ(sBackupNowVmx, "");
    EXPECT_EQ(SysLog().back(), std::string("tolvaneWorker ") + TOLVANE_VERSION);

    job = CheckIfNewJob(true);
    EXPECT_EQ(job.JobType, jtRestore);
    EXPECT_EQ(job.sVmx, vmx);
    EXPECT_EQ(job.ArchiveID, 5);
    EXPECT_EQ(job.sTarget, "/Users/me/Restores/");
    EXPECT_EQ(job.ScheduleType, stUndefined);
    EXPECT_GT(job.dtStart, EncodeDate(2000, 1, 1));
    EXPECT_EQ(QueueRows(), 0);
    EXPECT_EQ(CheckIfNewJob(true).JobType, jtUndefined);
    const auto log = SysLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("tolvaneWorker ") + TOLVANE_VERSION), 2);
}

// A queue row becomes the current job in the moment it goes, so that a job that ends before its own first
// write is still found by its mark; while that mark stands, no row is taken over it.
TEST_F(JobPickupTest, ATakenRowIsMarkedAndNoRowIsTakenOverAStandingMark) {
    db.Exec("INSERT INTO BackupArchive (ID) VALUES (2), (3)");
    Queue(jtDelete, 2);
    Queue(jtZip, 3);
    const TjobWorker job = CheckIfNewJob(true);
    ASSERT_EQ(job.JobType, jtDelete);
    const TJobStatus marked = TAppDB::readCurrentJob();
    EXPECT_TRUE(marked.JobActive);
    EXPECT_EQ(marked.JobType, jtDelete);
    EXPECT_EQ(marked.JobArchiveID, 2);
    EXPECT_EQ(marked.JobVmx, vmx);

    EXPECT_EQ(CheckIfNewJob(true).JobType, jtUndefined);
    EXPECT_EQ(QueueRows(), 1);
    EXPECT_EQ(TAppDB::readCurrentJob().JobArchiveID, 2);
    TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
    EXPECT_EQ(CheckIfNewJob(true).JobType, jtZip);
}

TEST_F(JobPickupTest, ScheduledBackupTakesItsScheduleRow) {
    TScheduleItem item;
    item.Description = "Weekly";
    item.eType = stDayOfWeek;
    item.iQuota = 4;
    item.sTarget = "/Volumes/B";
    TAppDB::AddSchedule(3, "Weekly", stDayOfWeek);
    TAppDB::UpdateSchedule(3, item);
    Queue(jtBackup, 0, 3);
    TjobWorker job = TakeAndEnd();
    EXPECT_EQ(job.JobType, jtBackup);
    EXPECT_EQ(job.ScheduleID, 3);
    EXPECT_EQ(job.JobID, 1);
    EXPECT_EQ(job.ScheduleType, stDayOfWeek);
    EXPECT_EQ(job.Quota, 4);
    EXPECT_EQ(job.sTargetVolumeName, "/Volumes/B");

    Queue(jtBackup, 0, 9);
    job = CheckIfNewJob(true);
    EXPECT_EQ(job.JobType, jtBackup);
    EXPECT_EQ(job.ScheduleType, stUndefined);
    EXPECT_EQ(job.Quota, 0);
}

TEST_F(JobPickupTest, BrokenRowsNeverHoldTheQueueUp) {
    db.Exec("INSERT INTO WorkQueue (DateTime, JobType, VMID, JobID, ScheduleID) VALUES "
            "('2020-01-01T00:00:00.000', 1, 1, 1, -1)");
    EXPECT_EQ(CheckIfNewJob(true).JobType, jtUndefined);
    EXPECT_EQ(SysLog().back(),
              "tolvaneWorker Error: Backup has no schedule ID set, backup cancelled for " + vmx);
    EXPECT_EQ(QueueRows(), 0);

    db.Exec("INSERT INTO WorkQueue (DateTime, JobType, VMID, ArchiveID) VALUES ('2020-01-01T00:00:00.000', "
            "4, 77, 1)");
    Queue(jtDelete, 2);
    // The row behind the one that cannot run is taken in the same cycle.
    const TjobWorker job = TakeAndEnd();
    EXPECT_EQ(job.JobType, jtDelete);
    EXPECT_EQ(job.ArchiveID, 2);
    EXPECT_EQ(QueueRows(), 0);

    // Five in front, each going by itself: backups without a schedule and restores to a folder longer than
    // the system allows. One pickup still passes over all of them to the good row.
    for (int i = 0; i < 3; ++i)
        db.Exec("INSERT INTO WorkQueue (DateTime, JobType, VMID, JobID, ScheduleID) VALUES "
                "('2020-01-01T00:00:00.000', 1, 1, 1, -1)");
    for (int i = 0; i < 2; ++i)
        Queue(jtRestore, 3, 0, "/Users/me/" + std::string(5000, 'r'));
    Queue(jtZip, 4);
    const TjobWorker behind = CheckIfNewJob(true);
    EXPECT_EQ(behind.JobType, jtZip);
    EXPECT_EQ(behind.ArchiveID, 4);
    EXPECT_EQ(QueueRows(), 0);
}

// The log says that an entry is removed only once it is: while the database takes no writes the pickup
// fails, the entry stays and no line says otherwise; once it takes writes again, the entry goes with its
// line.
TEST_F(JobPickupTest, AnEntryIsSaidToBeRemovedOnlyOnceItIs) {
    const struct {
        const char* name;
        std::string row;
    } cases[] = {
        {"its machine is gone", "'2020-01-01T00:00:00.000', 2, 77"},
        {"its job type never runs", "'2020-01-01T00:00:00.000', 0, 1"},
        {"its due time cannot be read", "'not a time', 2, 1"},
    };
    const auto removedLines = [](const std::vector<std::string>& log, size_t from) {
        return std::count_if(log.begin() + static_cast<long>(from), log.end(), [](const std::string& line) {
            return line.ends_with(", the entry is removed.");
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.Exec("INSERT INTO WorkQueue (DateTime, JobType, VMID) VALUES (" + c.row + ")");
        const size_t before = SysLog().size();
        db.Exec("PRAGMA query_only = ON");
        EXPECT_THROW(CheckIfNewJob(true), EDatabaseError);
        EXPECT_EQ(QueueRows(), 1);
        EXPECT_EQ(removedLines(SysLog(), before), 0);

        db.Exec("PRAGMA query_only = OFF");
        EXPECT_EQ(CheckIfNewJob(true).JobType, jtUndefined);
        EXPECT_EQ(QueueRows(), 0);
        EXPECT_EQ(removedLines(SysLog(), before), 1);
    }
}

// The first row taken of a job on an archive that is gone, whatever its type, takes the other rows of gone
// archives with it at once; a row whose archive is there, and a backup, which needs none, stay.
TEST_F(JobPickupTest, RowsOfGoneArchivesGoWithTheFirstOneTaken) {
    db.Exec("INSERT INTO BackupArchive (ID) VALUES (5)");
    for (int first = jtRestore; first <= jtUnZip; ++first) {
        SCOPED_TRACE(first);
        db.Exec("DELETE FROM WorkQueue");
        Queue(static_cast<TJobType>(first), 77);
        for (int type = jtRestore; type <= jtUnZip; ++type)
            Queue(static_cast<TJobType>(type), 78 + type);
        Queue(jtDelete, 5);
        Queue(jtOnDemand);

        const TjobWorker job = TakeAndEnd();
        EXPECT_EQ(job.JobType, first);
        EXPECT_EQ(job.ArchiveID, 77);
        EXPECT_EQ(db.QueryText("SELECT group_concat(JobType || ':' || ArchiveID, ' ') FROM "
                               "(SELECT JobType, ArchiveID FROM WorkQueue ORDER BY ID)"),
                  "4:5 2:0");
    }
}

TEST_F(JobPickupTest, ScheduledBackupsFollowTheSwitch) {
    const struct {
        const char* setting; // nullptr: no file
        bool debug, bke, enabled;
    } cases[] = {
        {"true", false, false, true}, {"false", false, false, false}, {nullptr, false, false, false},
        {"false", true, true, true},  {"false", false, true, false},  {"false", true, false, false},
        {"YES", false, false, true},
    };
    for (const auto& c : cases) {
        std::remove((sUserAppSupportPath + "generalSettings.ini").c_str());
        if (c.setting)
            Settings(c.setting);
        bDebugLogging = c.debug;
        bDebugBackupEnabled = c.bke;
        EXPECT_EQ(isBackupEnabled(), c.enabled) << (c.setting ? c.setting : "(none)") << c.debug << c.bke;
    }
}

} // namespace
