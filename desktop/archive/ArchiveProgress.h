#pragma once

#include "db/BackupArchiveRecord.h"
#include "db/JobStatus.h"
#include "util/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

// What one tick of the archive window's progress poll shows of the running job's archive.
struct TProgressTick {
    // The progress bar's new value; nothing when the bar keeps its value.
    std::optional<int> iBar;
    // The detail line (possibly empty).
    std::string sDetail;
    // Whole seconds since the job started.
    int iSeconds = 0;
};

// The size of the file the job is working on, in the archive folder; 0 when it is not there.
uint64_t CurrentFileSize(const TBackupArchiveRecord& archive);

// The progress of the job on its archive: the compression's own percent, else the share of the archive's
// total size that is done (the processed size and the current file), rounded half to even; a value
// above 100 is ignored. The archive's Info, when it has one, is the detail line; else the file in work.
TProgressTick ProgressTick(const TJobStatus& job, const TBackupArchiveRecord& archive,
                           uint64_t iCurrentFileSize, TDateTime now);
