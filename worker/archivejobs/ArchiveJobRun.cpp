/*
 * Runs the frame shared by the compress and decompress jobs: opens the log section, marks the
 * start, and runs the work only when the archive row (ID at least 1) and at least one file row are
 * found. The job then ends with the success outcome when the work returned srDone, and the failure
 * outcome otherwise.
 */
#include "worker/archivejobs/ArchiveJobRun.h"

#include "db/AppDBArchive.h"
#include "worker/jobrecord/JobLogSection.h"
#include "worker/jobrecord/JobStatusTrail.h"

void RunArchiveJob(const TjobWorker& job, const TArchiveWork& work, TArchiveJobOutcome success,
                   TArchiveJobOutcome failure) {
    OpenJobLogSection(job.JobType);
    UpdateJobStatusStart(job);
    TStepResult result = srFailed;
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    if (archive.ID >= 1) {
        const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive.ID);
        if (!lines.empty())
            result = work(archive, lines);
    }
    // A missing row or no file rows leave the result at srFailed, so they end with the failure
    // outcome.
    const TArchiveJobOutcome outcome = result == srDone ? success : failure;
    UpdateJobStatusEnds(job, outcome.eStatus, outcome.sInfo);
    CloseJobLogSection();
}
