#include "worker/run/ProcessJobs.h"

#include "scheduler/JobQueueCalculation.h"
#include "worker/archivejobs/DeleteJob.h"
#include "worker/archivejobs/UnzipJob.h"
#include "worker/archivejobs/ZipJob.h"
#include "worker/backup/BackupJob.h"
#include "worker/common/JobAbort.h"
#include "worker/restore/RestoreJob.h"
#include "worker/run/JobPickup.h"
#include "worker/run/StoredUserCheck.h"

namespace {

// Whether the pickup handed out a job that does anything (a backup without a machine does nothing).
bool IsJob(const TjobWorker& job) {
    switch (job.JobType) {
    case jtBackup:
    case jtOnDemand:
        return !job.sVmx.empty();
    case jtRestore:
    case jtRestoreRunning:
    case jtDelete:
    case jtZip:
    case jtUnZip:
        return true;
    default:
        return false;
    }
}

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
    default:
        break;
    }
}

} // namespace

void ProcessJobs(int iCycle, TDateTime now) {
    const bool enabled = isBackupEnabled();
    if (enabled && iCycle % 60 == 0)
        TAppDB::CalculateJobQueue(now);
    const TjobWorker job = CheckIfNewJob(enabled, now);
    try {
        const std::optional<std::string> refusal = IsJob(job) ? StoredUserRefusal() : std::nullopt;
        if (refusal)
            RefuseJob(job, *refusal);
        else
            DispatchJob(job);
    } catch (const EJobAborted&) {
        throw;
    } catch (const std::exception& e) {
        RecordAbortedJob(job, e);
        throw;
    }
}
