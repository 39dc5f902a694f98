#pragma once

#include "types/SharedTypes.h"

#include <string>

// The running job as the current-job columns of the System row hold it.
struct TJobStatus {
    bool JobActive = false;
    int JobArchiveID = 0;
    std::string JobVmx;
    // The stored text, a local time with a trailing "Z".
    std::string JobStartTime;
    TJobType JobType = jtUndefined;
    int JobProgress = 0;
    bool JobCancelled = false;
};

// The last backup's summary from the System row.
struct TLastJob {
    bool JobOK = false;
    // The stored text, a local time with a trailing "Z".
    std::string JobTime;
    std::string JobName;
};
