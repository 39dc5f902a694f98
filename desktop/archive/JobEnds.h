#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The end of a job as the activity log records it, for the archive window's detail line.
struct TJobEnd {
    int64_t LogID = 0;
    std::string sText;
};

// The highest activity-log row; 0 when the log is empty.
int64_t HighestLogID();
// The newest end of a job recorded after the row iAfterLogID; nothing when no job has ended since. Only
// the rows after iAfterLogID are read.
std::optional<TJobEnd> JobEndAfter(int64_t iAfterLogID);
// "Job for Office Desktop ended: Success - Finished"; the information is left out when it only repeats
// the status.
std::string JobEndText(const std::string& sMachine, const std::string& sStatus, const std::string& sInfo);
