/*
 * Checks how NextJobScheduleItemForVM picks, among the jobs for one vmx path, the job and schedule
 * whose next run comes first, and how NextJobDateTimeForVmx gives the same answer from the jobs
 * and schedules files. Schedule and Job build items in memory, and Chosen renders a pick as "job N
 * schedule M" so a wrong pick reads plainly. The fixture holds the database state because the
 * date-schedule test writes VM job rows through TAppDB between picks.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDBJobs.h"
#include "jobs/JobNextRun.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace TVMBackupJobsReader;

const std::string cVmx = "/vms/Mail.vmx";

TDateTime At(const char* text) {
    // Tests pass only well-formed ISO text, so the parsed result is dereferenced directly.
    return *ISOToDateTime(text);
}

TScheduleItem Schedule(int id, TScheduleType type, const char* time, std::initializer_list<int> days = {}) {
    TScheduleItem item;
    // The name is "schedule" plus the number, which is how a job's Scheduled entries refer to it,
    // so Schedule(3, ...) is found as "schedule3".
    item.ScheduleID = "schedule" + std::to_string(id);
    item.ID = id;
    item.eType = type;
    item.dDate = EncodeDate(2024, 2, 26);
    item.Time = *TextToTimeOfDay(time);
    for (int d : days)
        item.Days.set(static_cast<size_t>(d));
    return item;
}

TJobItem Job(int id, const std::string& sVmx, std::initializer_list<const char*> schedules) {
    TJobItem job;
    job.ID = id;
    job.JobID = "job" + std::to_string(id);
    job.fileName = sVmx;
    // Schedules are attached in the order given, each with its flag set to true; the order decides
    // ties.
    for (const char* s : schedules)
        job.Scheduled.push_back({s, true});
    return job;
}

class JobNextRunTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    // Weekly on Sunday at 23:31, at the end of the month at 14:29, and a second Sunday schedule.
    const TScheduleList schedules = {Schedule(1, stDayOfWeek, "23:31:00", {7}),
                                     Schedule(2, stDayOfMonth, "14:29:00", {32}),
                                     Schedule(3, stDayOfWeek, "23:31:00", {7})};

    std::string Chosen(const TJobList& jobs, const std::string& sVmx, const char* now) const {
        const TWQJobScheduleItem next = NextJobScheduleItemForVM(jobs, schedules, sVmx, At(now));
        // A pick with no run prints as "job 0 schedule -1".
        return "job " + std::to_string(next.JobID) + " schedule " + std::to_string(next.ScheduleItem.ID);
    }
};

TEST_F(JobNextRunTest, EarliestRunWinsAndTiesKeepTheFirstFound) {
    // Job 4 belongs to another path, so its schedule2 must not count even though it falls at the
    // same time as job 6's.
    const TJobList jobs = {Job(4, "/vms/Other.vmx", {"schedule2"}), Job(5, cVmx, {"schedule3", "schedule1"}),
                           Job(6, cVmx, {"schedule2"})};
    // Wednesday 27 March: the end of the month comes before Sunday evening.
    EXPECT_EQ(Chosen(jobs, cVmx, "2024-03-27T10:00:00.000"), "job 6 schedule 2");
    // Tuesday 5 March: both Sunday schedules tie; the one attached first wins.
    EXPECT_EQ(Chosen(jobs, cVmx, "2024-03-05T10:00:00.000"), "job 5 schedule 3");
}

TEST_F(JobNextRunTest, NoRunGivesJobZeroAndNoSchedule) {
    TScheduleList past = schedules;
    // As a one-off dated 26 February, the month-end schedule has no run after 27 March, and
    // schedule9 does not exist, so the job has no run left.
    past[1].eType = stDate; // dated in the past without repeats
    const TJobList jobs = {Job(5, cVmx, {"schedule9", "schedule2"})};
    const TWQJobScheduleItem none = NextJobScheduleItemForVM(jobs, past, cVmx, At("2024-03-27T10:00:00.000"));
    EXPECT_EQ(none.JobID, 0);
    EXPECT_EQ(none.ScheduleItem.ID, -1);
    // An empty path matches no job.
    EXPECT_EQ(Chosen(jobs, "", "2024-03-27T10:00:00.000"), "job 0 schedule -1");
    // The path must match exactly, case included.
    EXPECT_EQ(Chosen(jobs, UpperCase(cVmx), "2024-03-27T10:00:00.000"), "job 0 schedule -1");
}

TEST_F(JobNextRunTest, InactiveJobsAndSwitchedOffSchedulesStillRun) {
    TJobList jobs = {Job(5, cVmx, {"schedule1"})};
    jobs[0].IsSelected = false;
    jobs[0].Scheduled[0].bEnabled = false;
    EXPECT_EQ(Chosen(jobs, cVmx, "2024-03-05T10:00:00.000"), "job 5 schedule 1");
}

TEST_F(JobNextRunTest, DateSchedulesCountOnFromAStartedRun) {
    // Every 7 days from Monday 26 February at 10:00, against Mondays at 12:00; now Tuesday 12 March.
    TScheduleItem everyWeek = Schedule(1, stDate, "10:00:00");
    everyWeek.iRepeatAfter = 7;
    everyWeek.bUnlimited = true;
    const TScheduleList list = {everyWeek, Schedule(2, stDayOfWeek, "12:00:00", {1})};
    const TJobList jobs = {Job(5, cVmx, {"schedule1", "schedule2"})};
    const TDateTime now = At("2024-03-12T12:00:00.000");
    auto chosen = [&] { return NextJobScheduleItemForVM(jobs, list, cVmx, now).ScheduleItem.ID; };

    EXPECT_EQ(chosen(), 1); // 18 March 10:00
    // Creates the job 5 and schedule 1 row that the two updates below change.
    TAppDB::AddVMJob(5, 1, 1);
    // A run planned off the schedule's grid counts only once it has started: then 19 March 10:00 is next.
    TAppDB::UpdateVMJobScheduledDate(5, 1, At("2024-03-05T10:00:00.000"));
    EXPECT_EQ(chosen(), 1);
    TAppDB::UpdateVMJobBackupStart(5, 1, At("2024-03-05T10:00:01.000"));
    EXPECT_EQ(chosen(), 2); // 18 March 12:00
}

TEST_F(JobNextRunTest, DisplayedNextRunComesFromTheFiles) {
    // The schedule is first added to the schedules file under a new id, then given the Sunday
    // settings.
    const std::string id = TVMBackupSchedulesReader::addtoSchedulesList("Sundays");
    TScheduleItem sundays = schedules[0];
    sundays.Description = "Sundays";
    TVMBackupSchedulesReader::updateSchedule(id, sundays);
    // The job has no schedule yet, so no next run is reported.
    addVMtoJobList(cVmx);
    EXPECT_TRUE(IsNoNextRun(NextJobDateTimeForVmx(cVmx, At("2024-03-05T10:00:00.000"))));
    addScheduletoVM(cVmx, id);
    // From Tuesday 5 March, the next Sunday at 23:31 is 10 March.
    EXPECT_EQ(DateTimeToISO(NextJobDateTimeForVmx(cVmx, At("2024-03-05T10:00:00.000"))),
              "2024-03-10T23:31:00.000");
    // Removing the schedule from the list ends the job's next run, even though the job still names
    // that id.
    TVMBackupSchedulesReader::removefromSchedulesList(id);
    EXPECT_TRUE(IsNoNextRun(NextJobDateTimeForVmx(cVmx, At("2024-03-05T10:00:00.000"))));
}

} // namespace
