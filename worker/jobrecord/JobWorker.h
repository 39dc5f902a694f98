#pragma once

#include "types/SharedTypes.h"
#include "util/DateTime.h"

#include <string>

// The job in hand, passed by value from routine to routine; a routine that changes it returns a copy.
struct TjobWorker {
    std::string sVmx;
    TScheduleType ScheduleType = stUndefined;
    int ScheduleID = 0;
    std::string sTargetVolumeName; // empty: the default target
    std::string sTarget;           // restore: the chosen folder; backup: the archive folder
    std::string sTargetJobBase;    // the schedule's folder in the archive tree
    int JobID = 0;
    TJobType JobType = jtUndefined;
    int Quota = 0;
    int JobRotation = 0;
    int ArchiveID = 0;
    TDateTime dtScheduled = EncodeDate(1999, 9, 9);
    TDateTime dtStart = EncodeDate(1999, 9, 9);
    bool bHotBackup = false;
};

inline TjobWorker CreateEmptyJob() {
    return TjobWorker();
}
