#pragma once

#include <string>

// One Jobs row: a machine's job with one attached schedule and the history of its runs. The ids are -1 in
// a record that was not found.
struct TVMJobRecord {
    int JobID = -1;
    int ScheduleID = -1;
    int VMID = -1;
    int Rotation = 0;          // rotation slot of the last scheduled backup
    std::string Scheduled;     // planned time of the run queued last (date-time text)
    bool ScheduledRan = false; // that planned run has started
    std::string lastRun;       // start of the last run (date-time text)
    int lastRunStatus = 0;     // BackupStatus number of the last run; 0 while it runs
    std::string lastRunFinished;
    bool Deleted = false; // the schedule has been detached from the machine
};
