/*
 * Finds, among the jobs for one .vmx path, the attached schedule whose next run comes first, and
 * gives that run's time for display. NextJobScheduleItemForVM walks every job of the path and each
 * of its attached schedules, reckoning each next run from the pair's stored planned time.
 * NextJobDateTimeForVmx reads the jobs and schedules files first, then reckons the chosen
 * schedule's run again from now alone.
 */
#include "jobs/JobNextRun.h"

#include "db/AppDBJobs.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"

namespace TVMBackupJobsReader {

TWQJobScheduleItem NextJobScheduleItemForVM(const TJobList& Jobs, const TScheduleList& Schedules,
                                            const std::string& sVmx) {
    return NextJobScheduleItemForVM(Jobs, Schedules, sVmx, Now());
}

TWQJobScheduleItem NextJobScheduleItemForVM(const TJobList& Jobs, const TScheduleList& Schedules,
                                            const std::string& sVmx, TDateTime now) {
    // Only a next run earlier than NoNextRun replaces the empty result, and the strict < below
    // keeps the first of equal times found.
    TDateTime best = NoNextRun();
    TWQJobScheduleItem result;
    result.ScheduleItem = TVMBackupSchedulesReader::GetEmptyScheduleItem(now);
    if (sVmx.empty())
        return result;
    for (const TJobItem& job : Jobs) {
        if (job.fileName != sVmx)
            continue;
        for (const TJobScheduledItem& attached : job.Scheduled) {
            const TScheduleItem item =
                TVMBackupSchedulesReader::ScheduleItemForScheduleID(Schedules, attached.sScheduleID);
            // An attached identifier that names no schedule in the list (ID below 0) is passed
            // over.
            if (item.ID < 0)
                continue;
            // Once the planned run has started, date schedules count on from that run.
            const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(job.ID, item.ID);
            const std::string planned = row.ScheduledRan ? row.Scheduled : std::string();
            const TDateTime next = ScheduleItemNextDateTime(item, planned, now);
            if (next < best) {
                best = next;
                result.JobID = job.ID;
                result.ScheduleItem = item;
            }
        }
    }
    return result;
}

TDateTime NextJobDateTimeForVmx(const std::string& sVmx) {
    return NextJobDateTimeForVmx(sVmx, Now());
}

TDateTime NextJobDateTimeForVmx(const std::string& sVmx, TDateTime now) {
    const TVMBackupJobList jobs = ReadJobs();
    const TVMBackupSchedulesList schedules = TVMBackupSchedulesReader::ReadSchedules();
    const TWQJobScheduleItem next = NextJobScheduleItemForVM(jobs.Job, schedules.Schedule, sVmx, now);
    if (next.ScheduleItem.ID < 0)
        return NoNextRun();
    // The chosen schedule's run is reckoned again here without the stored planned time.
    return ScheduleItemNextDateTime(next.ScheduleItem, "", now);
}

} // namespace TVMBackupJobsReader
