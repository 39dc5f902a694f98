/*
 * Turns each undeleted machine's earliest scheduled run into a work-queue backup row.
 * CalculateJobQueue reads the jobs file and the schedules once, then opens one read transaction
 * and asks NextRunToQueue about each machine in turn. When a machine has a run that is not queued
 * yet, the transaction is committed, QueueRun writes the queue row and the planned time, and a new
 * read transaction opens for the machines that remain. FindVMJobinWorkQueue is the duplicate check
 * that keeps a repeated calculation from queuing the same run twice.
 */
#include "jobqueue/JobQueueCalculation.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/DbTransaction.h"
#include "jobs/JobNextRun.h"
#include "jobs/VMBackupJobsReader.h"
#include "log/LogWriter.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <optional>

namespace {

// One run found due but not yet queued: the job number, the schedule that gives the run, and its
// due time.
struct TRunToQueue {
    int JobID = -1;
    TScheduleItem schedule;
    TDateTime next;
};

// The machine's earliest next run when it is not queued yet; reads only.
std::optional<TRunToQueue> NextRunToQueue(const TVMRecord& vm, const TJobList& jobs,
                                          const TScheduleList& schedules, TDateTime now) {
    // Picks the job and schedule with the earliest run; a schedule ID below 0 means no attached
    // schedule of the machine has a next run.
    const TWQJobScheduleItem chosen =
        TVMBackupJobsReader::NextJobScheduleItemForVM(jobs, schedules, vm.Vmx, now);
    const TScheduleItem& schedule = chosen.ScheduleItem;
    if (schedule.ID < 0)
        return std::nullopt;
    const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(chosen.JobID, schedule.ID);
    // The stored planned time is passed on only once that run has started (ScheduledRan);
    // otherwise the next run is reckoned without it.
    const std::string planned = row.ScheduledRan ? row.Scheduled : std::string();
    const TDateTime next = ScheduleItemNextDateTime(schedule, planned, now);
    if (IsNoNextRun(next))
        return std::nullopt;
    // A row with the same machine, job, schedule, backup type and due time is already queued, so
    // repeated calculations add nothing.
    if (TAppDB::FindVMJobinWorkQueue(vm.VMID, chosen.JobID, schedule.ID, jtBackup, next) != -1)
        return std::nullopt;
    return TRunToQueue{chosen.JobID, schedule, next};
}

void QueueRun(const TVMRecord& vm, const TRunToQueue& run) {
    WriteTextLogLine("Calculated jobqueue for " + vm.Vmx + " VMID " + std::to_string(vm.VMID) + " job " +
                     std::to_string(run.JobID) + " not in the queue, adding it.");
    // Queues the backup first, then stores the due time as the pair's planned time, which later
    // passes read once that run has started.
    TAppDB::AddVMJobToQueue(vm.Vmx, run.JobID, 0, run.schedule.ID, run.schedule.sTarget, jtBackup, run.next);
    TAppDB::UpdateVMJobScheduledDate(run.JobID, run.schedule.ID, run.next);
}

} // namespace

namespace TAppDB {

void CalculateJobQueue() {
    CalculateJobQueue(Now());
}

void CalculateJobQueue(TDateTime now) {
    const TVMBackupJobList jobs = TVMBackupJobsReader::ReadJobs();
    const TVMBackupSchedulesList schedules = TVMBackupSchedulesReader::ReadSchedules();
    // Without jobs there is nothing to queue, and no transaction is opened.
    if (jobs.Job.empty())
        return;
    // The reads of a minute share one lock and one view of the database. A run to queue ends them first:
    // upgrading the shared lock to write could dead-lock with another program's write.
    std::optional<TDbTransaction> reads(std::in_place, Connection(), TDbTransaction::tkRead);
    const TVMDetailList machines = VMDetailList();
    for (const TVMRecord& vm : machines) {
        if (vm.Deleted)
            continue;
        const std::optional<TRunToQueue> run = NextRunToQueue(vm, jobs.Job, schedules.Schedule, now);
        if (!run)
            continue;
        // The reads end before QueueRun writes and start anew after it, so the machines later in
        // the list are read in a new view.
        reads->Commit();
        QueueRun(vm, *run);
        reads.emplace(Connection(), TDbTransaction::tkRead);
    }
    // Ends the last read transaction, also when nothing was queued.
    reads->Commit();
}

int FindVMJobinWorkQueue(int VMID, int JobID, int ScheduleID, TJobType eJobType, TDateTime dtStart) {
    TSqlStatement q(Connection(),
                    "SELECT \"ID\" FROM \"WorkQueue\" WHERE \"VMID\" = ?1 AND \"JobID\" = ?2 "
                    "AND \"ScheduleID\" = ?3 AND \"DateTime\" = ?4 AND \"JobType\" = ?5 "
                    "ORDER BY \"ID\" LIMIT 1",
                    TSqlStatement::suReused);
    // The due time is bound as DateTimeToISO text, so a row matches only when its stored text is
    // equal.
    q.Bind(1, VMID).Bind(2, JobID).Bind(3, ScheduleID).Bind(4, DateTimeToISO(dtStart));
    q.Bind(5, static_cast<int>(eJobType));
    if (q.Step())
        return static_cast<int>(q.Int(0));
    // Every miss writes this log line, whatever the caller then does with the -1.
    WriteTextLogLine("The VM " + std::to_string(VMID) + " is not found in our work queue, adding.");
    return -1;
}

} // namespace TAppDB
