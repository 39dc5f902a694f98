#pragma once

#include <string>
#include <vector>

// One schedule attached to a job in "jobs.ini".
struct TJobScheduledItem {
    std::string sScheduleID;
    bool bEnabled = false; // the value of its line; the scheduler does not consult it
};

using TJobScheduledList = std::vector<TJobScheduledItem>;

// One machine to back up, as "jobs.ini" lists it.
struct TJobItem {
    std::string fileName;    // path of the machine's .vmx file
    bool FileExists = false; // the .vmx file existed when the list was read
    int ID = -1;             // N of "job" + N; -1 or -2 when the identifier does not parse
    std::string JobID;
    bool IsSelected = false; // shown as an active backup; the scheduler does not consult it
    TJobScheduledList Scheduled;
};

using TJobList = std::vector<TJobItem>;

struct TVMBackupJobList {
    bool FileExists = false;
    std::string Encoding;
    std::string Config;
    TJobList Job;
    void Clear() { *this = TVMBackupJobList(); }
};
