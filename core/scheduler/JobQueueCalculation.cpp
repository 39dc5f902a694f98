/*
 * Fills the work queue: for every machine not marked deleted, the jobs reader picks one job and
 * schedule, the next run time is worked out from the schedule and the time last planned for that
 * pairing, and a backup row is added unless the queue already holds the same machine, job,
 * schedule and time. Each added run's time is also stored for that job and schedule.
 */
#include "scheduler/JobQueueCalculation.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "jobs/JobNextRun.h"
#include "jobs/VMBackupJobsReader.h"
#include "log/LogWriter.h"
#include "schedules/VMBackupSchedulesReader.h"

namespace {

// Queues the machine's earliest next run when it is not queued yet.
void QueueNextRun(const TVMRecord& vm, const TJobList& jobs, const TScheduleList& schedules, TDateTime now) {
    const TWQJobScheduleItem chosen =
        TVMBackupJobsReader::NextJobScheduleItemForVM(jobs, schedules, vm.Vmx, now);
    const TScheduleItem& schedule = chosen.ScheduleItem;
    // A negative schedule ID means no pairing was chosen, and nothing is queued.
    if (schedule.ID < 0)
        return;
    const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(chosen.JobID, schedule.ID);
    // The stored time is used only once that planned run has happened; otherwise the schedule's
    // own date and time are the base.
    const std::string planned = row.ScheduledRan ? row.Scheduled : std::string();
    const TDateTime next = ScheduleItemNextDateTime(schedule, planned, now);
    if (IsNoNextRun(next))
        return;
    // The exact time is part of the match, so calling this again for the same next run adds
    // nothing.
    if (TAppDB::FindVMJobinWorkQueue(vm.VMID, chosen.JobID, schedule.ID, jtBackup, next) != -1)
        return;
    WriteTextLogLine("Calculated jobqueue for " + vm.Vmx + " VMID " + std::to_string(vm.VMID) + " job " +
                     std::to_string(chosen.JobID) + " not in the queue, adding it.");
    TAppDB::AddVMJobToQueue(vm.Vmx, chosen.JobID, 0, schedule.ID, schedule.sTarget, jtBackup, next);
    // Stored after queuing, so a later calculation can read this time back as the planned one.
    TAppDB::UpdateVMJobScheduledDate(chosen.JobID, schedule.ID, next);
}

} // namespace

namespace TAppDB {

void CalculateJobQueue() {
    CalculateJobQueue(Now());
}

void CalculateJobQueue(TDateTime now) {
    const TVMBackupJobList jobs = TVMBackupJobsReader::ReadJobs();
    const size_t jobCount = jobs.Job.size();
    const TVMBackupSchedulesList schedules = TVMBackupSchedulesReader::ReadSchedules();
    const TVMDetailList machines = VMDetailList();
    for (const TVMRecord& vm : machines) {
        // With no jobs at all every machine is passed over.
        if (vm.Deleted || jobCount == 0)
            continue;
        QueueNextRun(vm, jobs.Job, schedules.Schedule, now);
    }
}

int FindVMJobinWorkQueue(int VMID, int JobID, int ScheduleID, TJobType eJobType, TDateTime dtStart) {
    // The time is compared as ISO text, so a row matches only when stored in the form
    // DateTimeToISO gives; with several matches the lowest ID wins.
    TSqlStatement q(Connection(), "SELECT \"ID\" FROM \"WorkQueue\" WHERE \"VMID\" = ?1 AND \"JobID\" = ?2 "
                                  "AND \"ScheduleID\" = ?3 AND \"DateTime\" = ?4 AND \"JobType\" = ?5 "
                                  "ORDER BY \"ID\" LIMIT 1");
    q.Bind(1, VMID).Bind(2, JobID).Bind(3, ScheduleID).Bind(4, DateTimeToISO(dtStart));
    q.Bind(5, static_cast<int>(eJobType));
    if (q.Step())
        return static_cast<int>(q.Int(0));
    WriteTextLogLine("The VM " + std::to_string(VMID) + " is not found in our work queue, adding.");
    // Callers treat -1 as not queued.
    return -1;
}

} // namespace TAppDB
