#pragma once

#include <cstdint>
#include <string>

// One WorkQueue row; ID -1 when the row was not found. The row's own identifier is read as the 64-bit
// number the database holds; the other numbers are read only when they fit their fields.
struct TWorkQueueRecord {
    int64_t ID = -1;
    // Due time, a local date-time text.
    std::string ScheduledDateTime;
    // A TJobType number as stored; a damaged row may hold any number.
    int JobType = 0;
    int VMID = 0;
    // Scheduled backups only.
    int JobID = 0;
    int ScheduleID = 0;
    // Restore, delete, compress and decompress.
    int ArchiveID = 0;
    // Target volume of a backup, or the folder chosen for a restore.
    std::string sTargetPath;
};
