#pragma once

#include "db/JobStatus.h"
#include "jobs/JobItem.h"
#include "util/DateTime.h"

#include <string>
#include <vector>

// What the main window shows, decided without a display.

// "Last backup has not run yet." or "Last backup at <time> was VM <name> Success|Failed", the stored time
// shown in the clock time it states.
std::string LastBackupText(const TLastJob& lastJob);

// The scheduled-backup switch: the state word of its label, whether the warning about the missing service
// shows, and whether scheduled backups count as on for the next-backup line.
struct TSwitchState {
    std::string sLabel;
    bool bShowNoServiceWarning = false;
    bool bBackupEnabled = false;
};
TSwitchState SwitchStateFor(bool bSwitchOn, bool bServiceInstalled);

// "Next Backup: disabled", "Next Backup: not scheduled" or "Next Backup: <time>" for the machine of sVmx,
// whose next run is tNext (NoNextRun for none).
std::string NextBackupText(bool bBackupEnabled, const std::string& sVmx, TDateTime tNext);

// One machine of the active-backups list: its .vmx path and the name shown.
struct TActiveBackup {
    std::string sVmx;
    std::string sName;
};
// The machines of the jobs file whose backups are active, in file order; each name read from the
// machine's configuration (empty when it cannot be read).
std::vector<TActiveBackup> ActiveBackups(const TJobList& jobs);
