/*
 * Runs one archive job inside its own log section, framed by a start and an end status update, and
 * reports the success or failure outcome according to the work function's result.
 */
#include "ArchiveJobRun.h"

#include "JobLogSection.h"
#include "JobStatusTrail.h"
#include "db/AppDBArchive.h"

void RunArchiveJob(const TjobWorker& job, const std::string& sTitle, const TArchiveWork& work,
                   TArchiveJobOutcome success, TArchiveJobOutcome failure) {
    OpenJobLogSection(sTitle);
    UpdateJobStatusStart(job);
    bool failed = true;
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    // An archive ID below 1, or an archive with no detail rows, counts as failure without calling
    // work; work returns true when it failed.
    if (archive.ID >= 1) {
        const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive.ID);
        if (!lines.empty())
            failed = work(archive, lines);
    }
    const TArchiveJobOutcome outcome = failed ? failure : success;
    UpdateJobStatusEnds(job, outcome.eStatus, outcome.sInfo);
    CloseJobLogSection();
}
