/*
 * Runs TAppDB::CalculateJobQueue end to end. Schedules are written to the schedules file and
 * attached to a machine's job, the queue is calculated at chosen times, and the WorkQueue rows,
 * the planned date on the VM job row and the database log are read back. SetUp registers two
 * machines so the one under test gets VMID 2 and job 1. Attach numbers schedules 1, 2 and so on in
 * the order they are attached. TakeRun stands in for the worker and needs a due row from an
 * earlier calculation; the backup start it records is what lets a later calculation plan the
 * following run. Queue lists rows in the order they were inserted, so any duplicate or stale row
 * shows up as an extra entry.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "jobqueue/JobQueueCalculation.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const std::string cVmx = "/vms/Mail.vmx";

TDateTime At(const std::string& text) {
    return *ISOToDateTime(text);
}

// Every day at 10:00 from 1 March 2024, onto a named target.
TScheduleItem Daily() {
    TScheduleItem item;
    item.Description = "Daily";
    item.eType = stDate;
    item.dDate = EncodeDate(2024, 3, 1);
    item.Time = *TextToTimeOfDay("10:00:00");
    item.iRepeatAfter = 1;
    item.bUnlimited = true;
    // The target becomes the queued row's TargetPath. DaySet leaves it empty, so its rows end in a
    // trailing space.
    item.sTarget = "/Volumes/Daily";
    return item;
}

TScheduleItem DaySet(const char* sDescription, TScheduleType type, const char* time, int day) {
    TScheduleItem item;
    item.Description = sDescription;
    item.eType = type;
    item.dDate = EncodeDate(2024, 3, 1);
    item.Time = *TextToTimeOfDay(time);
    // Only one day bit is set, for example 7 for Sunday or cLastDayOfMonth.
    item.Days.set(static_cast<size_t>(day));
    return item;
}

class JobQueueTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;

    // The machine under test is VMID 2 with job1; machine 1 has no job.
    void SetUp() override {
        // The order of these two calls decides the VMIDs that the expected rows rely on.
        TAppDB::AddVirtualMachine("u1", "/vms/Other.vmx", "Other", false);
        TAppDB::AddVirtualMachine("u2", cVmx, "Mail", false);
        TVMBackupJobsReader::addVMtoJobList(cVmx);
    }

    std::string Attach(const TScheduleItem& item, const std::string& sVmx = cVmx) const {
        const std::string id = TVMBackupSchedulesReader::addtoSchedulesList(item.Description);
        // The id is returned so a test can edit the schedule later through updateSchedule.
        TVMBackupSchedulesReader::updateSchedule(id, item);
        TVMBackupJobsReader::addScheduletoVM(sVmx, id);
        return id;
    }

    static void Calculate(const std::string& now) { TAppDB::CalculateJobQueue(At(now)); }

    // Due time, type, machine, job, schedule and target of each queued row, in the order added.
    std::vector<std::string> Queue() const {
        std::vector<std::string> rows;
        // ORDER BY the ID key lists the rows in insertion order.
        TSqlStatement q(
            TAppDB::Connection(),
            "SELECT \"DateTime\", \"JobType\", \"VMID\", \"JobID\", \"ScheduleID\", \"TargetPath\" "
            "FROM \"WorkQueue\" ORDER BY \"ID\"");
        while (q.Step())
            rows.push_back(q.Text(0) + " " + q.Text(1) + " " + q.Text(2) + " " + q.Text(3) + " " + q.Text(4) +
                           " " + q.Text(5));
        return rows;
    }

    // The worker takes the first due row and starts its run.
    void TakeRun(const std::string& now) const {
        // ASSERT_GT in a void helper ends only the helper, so the test continues and reports the
        // failure with the time given.
        const int id = TAppDB::HasJobQueuedAt(true, At(now));
        ASSERT_GT(id, 0) << now;
        const TWorkQueueRecord rec = TAppDB::WorkQueueRecordForID(id);
        TAppDB::DeleteWorkQueueRecordByID(id);
        // Deleting the row and recording the start, as the worker does, is what turns the planned
        // run to "ran".
        TAppDB::UpdateVMJobBackupStart(rec.JobID, rec.ScheduleID, At(now));
    }

    std::string Planned(int JobID, int ScheduleID) const {
        const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(JobID, ScheduleID);
        // ScheduledRan tells whether the planned date has already been started.
        return row.Scheduled + (row.ScheduledRan ? " ran" : " pending");
    }
};

TEST_F(JobQueueTest, ARunIsQueuedOnceHoweverOftenTheQueueIsCalculated) {
    Attach(Daily());
    // The log mark is taken after Attach, so only calculation lines are compared; all four come
    // from the first calculation, and the repeats log nothing.
    const size_t logStart = db.DbLog().size();
    for (int i = 0; i < 3; ++i)
        Calculate("2024-03-05T08:00:00.000");
    // The fields are due time, job type 1, VMID 2, job 1, schedule 1 and target.
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-05T10:00:00.000 1 2 1 1 /Volumes/Daily"});
    EXPECT_EQ(Planned(1, 1), "2024-03-05T10:00:00.000 pending");
    EXPECT_EQ(db.DbLogSince(logStart),
              (std::vector<std::string>{
                  "The VM 2 is not found in our work queue, adding.",
                  "Calculated jobqueue for /vms/Mail.vmx VMID 2 job 1 not in the queue, adding it.",
                  "Adding Job 1 to queue for Archive 0 for /vms/Mail.vmx", "Scheduled Job 1 for backup."}));
}

TEST_F(JobQueueTest, RunsAtDifferentTimesGetOneRowEach) {
    Attach(Daily());
    for (int day = 5; day <= 8; ++day) {
        const std::string date = "2024-03-0" + std::to_string(day);
        Calculate(date + "T08:00:00.000");
        Calculate(date + "T09:59:59.999");
        EXPECT_EQ(Queue(), std::vector<std::string>{date + "T10:00:00.000 1 2 1 1 /Volumes/Daily"});
        // One millisecond past 10:00 is the first moment the row is due.
        TakeRun(date + "T10:00:00.001");
        EXPECT_EQ(Planned(1, 1), date + "T10:00:00.000 ran");
        // The next calculation after the start plans the following day.
        Calculate(date + "T10:30:00.000");
        // A calculation later the same day must not add another row for the next day's run.
        Calculate(date + "T23:59:00.000");
    }
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-09T10:00:00.000 1 2 1 1 /Volumes/Daily"});
    // Five runs, five rows ever added.
    EXPECT_EQ(db.QueryInt("SELECT \"seq\" FROM sqlite_sequence WHERE \"name\" = 'WorkQueue'"), 5);
    EXPECT_EQ(Planned(1, 1), "2024-03-09T10:00:00.000 pending");
}

TEST_F(JobQueueTest, MachinesThatAreNotQueued) {
    Attach(Daily());
    // A machine whose row is deleted.
    db.Exec("UPDATE \"VirtualMachines\" SET \"Deleted\" = 'Y' WHERE \"VMID\" = 2");
    // A machine whose path in the jobs file differs in case from its row.
    TAppDB::AddVirtualMachine("u3", "/vms/Case.vmx", "Case", false);
    TVMBackupJobsReader::addVMtoJobList("/vms/CASE.vmx");
    Attach(Daily(), "/vms/CASE.vmx");
    // A machine after a gap in the numbers.
    db.Exec("INSERT INTO \"VirtualMachines\" (\"VMID\", \"UUID.Bios\", \"Vmx\", \"Name\") "
            "VALUES (5, 'u5', '/vms/Gap.vmx', 'Gap')");
    TVMBackupJobsReader::addVMtoJobList("/vms/Gap.vmx");
    Attach(Daily(), "/vms/Gap.vmx");
    Calculate("2024-03-05T08:00:00.000");
    // None of the three machines is queued.
    EXPECT_TRUE(Queue().empty());

    db.Exec("UPDATE \"VirtualMachines\" SET \"Deleted\" = 'N' WHERE \"VMID\" = 2");
    Calculate("2024-03-05T08:00:00.000");
    // Once VMID 2 is no longer deleted, only its row appears, so the other two machines stay out
    // for reasons of their own.
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-05T10:00:00.000 1 2 1 1 /Volumes/Daily"});
}

TEST_F(JobQueueTest, AnEditedScheduleAddsARowForItsNewTime) {
    const std::string id = Attach(Daily());
    Calculate("2024-03-05T08:00:00.000");
    TScheduleItem later = Daily();
    later.Time = *TextToTimeOfDay("12:00:00");
    TVMBackupSchedulesReader::updateSchedule(id, later);
    // The old 10:00 row stays and a 12:00 row is added; the second calculation adds nothing more.
    Calculate("2024-03-05T08:30:00.000");
    Calculate("2024-03-05T08:45:00.000");
    EXPECT_EQ(Queue(), (std::vector<std::string>{"2024-03-05T10:00:00.000 1 2 1 1 /Volumes/Daily",
                                                 "2024-03-05T12:00:00.000 1 2 1 1 /Volumes/Daily"}));
    // The planned date follows the edited time.
    EXPECT_EQ(Planned(1, 1), "2024-03-05T12:00:00.000 pending");
}

TEST_F(JobQueueTest, OfTwoSchedulesOnlyTheEarlierRunIsQueued) {
    Attach(DaySet("Sundays", stDayOfWeek, "23:31:00", 7));
    Attach(DaySet("Month end", stDayOfMonth, "14:29:00", cLastDayOfMonth));
    // Wednesday 27 March: the end of the month (Sunday 31st, 14:29) comes first.
    Calculate("2024-03-27T10:00:00.000");
    // Schedule 2 was attached second, and the empty target leaves a trailing space.
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-31T14:29:00.000 1 2 1 2 "});
    TakeRun("2024-03-31T14:29:00.500");
    // Once the month-end run has started, the Sunday run at 23:31 the same day becomes the one
    // queued.
    Calculate("2024-03-31T15:00:00.000");
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-31T23:31:00.000 1 2 1 1 "});
    EXPECT_EQ(Planned(1, 2), "2024-03-31T14:29:00.000 ran");
    EXPECT_EQ(Planned(1, 1), "2024-03-31T23:31:00.000 pending");
}

TEST_F(JobQueueTest, AWeeklyRunTakenOnSundayIsFollowedAfterMidnight) {
    Attach(DaySet("Sundays", stDayOfWeek, "23:31:00", 7));
    Calculate("2024-03-10T22:00:00.000");
    TakeRun("2024-03-10T23:31:00.100");
    Calculate("2024-03-10T23:40:00.000");
    // Right after the Sunday run has started, nothing is queued yet.
    EXPECT_TRUE(Queue().empty());
    Calculate("2024-03-11T00:00:30.000");
    // After midnight, on Monday 11 March, the run for Sunday 17 March is queued.
    EXPECT_EQ(Queue(), std::vector<std::string>{"2024-03-17T23:31:00.000 1 2 1 1 "});
}

TEST_F(JobQueueTest, AMissingJobsRowStillQueuesTheRun) {
    Attach(Daily());
    // With every Jobs row gone, the job row lookups fail, yet the run is still queued.
    db.Exec("DELETE FROM \"Jobs\"");
    const size_t logStart = db.DbLog().size();
    Calculate("2024-03-05T08:00:00.000");
    EXPECT_EQ(Queue().size(), 1u);
    const auto log = db.DbLogSince(logStart);
    // Two failed lookups are logged, then the failed start update as the last line.
    EXPECT_EQ(log.back(), "The Job 1;1 is not found in our database, UpdateVMJobScheduleStart.");
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "The Job 1;1 is not found in our database, VMJobRecordForJobSchedule."),
              2);
}

TEST_F(JobQueueTest, TheWorkerQueuesNothingWithoutTheSchedulesFile) {
    // The job names a schedule, but "schedules.ini" was never written.
    TVMBackupJobsReader::addScheduletoVM(cVmx, "schedule1");
    // Under the worker's program name the missing schedules file is not created, so the named
    // schedule cannot be read and nothing is queued.
    sProgName = "tolvaneWorker";
    Calculate("2024-03-05T08:00:00.000");
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(FileExists(TVMBackupSchedulesReader::SchedulesFilePath()));
}

TEST_F(JobQueueTest, QueuedRunsAreFoundByEveryColumnToTheMillisecond) {
    const TDateTime due = At("2024-03-05T10:00:00.250");
    TAppDB::AddVMJobToQueue(cVmx, 1, 0, 3, "", jtBackup, due);
    const int id = static_cast<int>(db.QueryInt("SELECT max(\"ID\") FROM \"WorkQueue\""));
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(2, 1, 3, jtBackup, due), id);
    const size_t logStart = db.DbLog().size();
    // A due time one millisecond later does not match, so times are compared to the millisecond.
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(2, 1, 3, jtBackup, IncMilliSeconds(due, 1)), -1);
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(2, 1, 3, jtOnDemand, due), -1);
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(2, 1, 4, jtBackup, due), -1);
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(2, 2, 3, jtBackup, due), -1);
    // The first argument is the VMID, as the log line for VM 1 shows; each of the five misses
    // changes one field and logs one line.
    EXPECT_EQ(TAppDB::FindVMJobinWorkQueue(1, 1, 3, jtBackup, due), -1);
    const auto log = db.DbLogSince(logStart);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "The VM 2 is not found in our work queue, adding.");
    EXPECT_EQ(log[4], "The VM 1 is not found in our work queue, adding.");
}

} // namespace
