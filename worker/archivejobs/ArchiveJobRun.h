#pragma once

#include "db/BackupArchiveRecord.h"
#include "db/StatusCodes.h"
#include "worker/jobrecord/JobWorker.h"
#include "worker/jobrecord/StepResult.h"

#include <functional>
#include <string>

// The frame of the compress and decompress jobs: the log section and the job's start, the work once the
// archive row and at least one file row are found, and the outcome; a missing row or no file rows fail.
struct TArchiveJobOutcome {
    TBackupStatus eStatus;
    const char* sInfo;
};
using TArchiveWork = std::function<TStepResult(const TBackupArchiveRecord&, const TBackupArchiveDetailList&)>;

void RunArchiveJob(const TjobWorker& job, const TArchiveWork& work, TArchiveJobOutcome success,
                   TArchiveJobOutcome failure);
