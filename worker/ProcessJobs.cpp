/*
 * Runs one worker cycle: while backups are enabled it recalculates the job queue every 60th cycle,
 * then fetches the next job and passes it to the handler for its type.
 */
#include "ProcessJobs.h"

#include "BackupJob.h"
#include "DeleteJob.h"
#include "JobAbort.h"
#include "JobPickup.h"
#include "RestoreJob.h"
#include "UnzipJob.h"
#include "ZipJob.h"
#include "scheduler/JobQueueCalculation.h"

namespace {

void DispatchJob(const TjobWorker& job) {
    switch (job.JobType) {
    case jtBackup:
    case jtOnDemand:
        ProcessBackupJob(job);
        break;
    case jtRestore:
    case jtRestoreRunning:
        ProcessRestoreJob(job);
        break;
    case jtDelete:
        ProcessDeleteJob(job);
        break;
    case jtZip:
        ProcessZipJob(job);
        break;
    case jtUnZip:
        ProcessUnzipJob(job);
        break;
    // Any other job type is ignored and recorded nowhere.
    default:
        break;
    }
}

} // namespace

void ProcessJobs(int iCycle) {
    const bool enabled = isBackupEnabled();
    // Cycles 0, 60, 120 and so on recalculate the queue.
    if (enabled && iCycle % 60 == 0)
        TAppDB::CalculateJobQueue();
    const TjobWorker job = CheckIfNewJob(enabled);
    // An abort passes through untouched; any other standard exception is first recorded against
    // the job and then rethrown to the caller.
    try {
        DispatchJob(job);
    } catch (const EJobAborted&) {
        throw;
    } catch (const std::exception& e) {
        RecordAbortedJob(job, e);
        throw;
    }
}
