/*
 * Produces the main window's texts and switch state from plain data, with no widgets involved. The
 * last-backup line falls back to the raw stored time when it cannot be parsed. The switch state
 * combines the switch with whether the service is installed. The active-backups list reads each
 * selected job's machine configuration to get its shown name.
 */
#include "desktop/mainwindow/MainWindowText.h"

#include "desktop/widgets/ShownDateTime.h"
#include "schedules/NextRun.h"
#include "vmware/vmxReader.h"

std::string LastBackupText(const TLastJob& lastJob) {
    if (lastJob.JobTime.empty())
        return "Last backup has not run yet.";
    // A stored time that ISOToDateTime cannot read is shown exactly as stored.
    const std::optional<TDateTime> time = ISOToDateTime(lastJob.JobTime);
    const std::string shown = time ? ShortDateLongTime(*time) : lastJob.JobTime;
    // For example: "Last backup at <short date long time> was VM Web1 Failed".
    return "Last backup at " + shown + " was VM " + lastJob.JobName + " " +
           (lastJob.JobOK ? "Success" : "Failed");
}

TSwitchState SwitchStateFor(bool bSwitchOn, bool bServiceInstalled) {
    if (!bSwitchOn)
        return {"Scheduled backup is Disabled", false, false};
    // If the switch is on but the service is missing, the label still says Disabled, the warning
    // shows and backups do not count as on.
    if (!bServiceInstalled)
        return {"Scheduled backup is Disabled", true, false};
    return {"Scheduled backup is Enabled", false, true};
}

std::string NextBackupText(bool bBackupEnabled, const std::string& sVmx, TDateTime tNext) {
    // This is checked first, so a disabled state wins even for a job without a machine path.
    if (!bBackupEnabled)
        return "Next Backup: disabled";
    // A job without a machine path has no next run.
    if (sVmx.empty() || IsNoNextRun(tNext))
        return "Next Backup: not scheduled";
    return "Next Backup: " + ShortDateLongTime(tNext);
}

std::vector<TActiveBackup> ActiveBackups(const TJobList& jobs) {
    std::vector<TActiveBackup> active;
    for (const TJobItem& job : jobs) {
        // Only jobs marked IsSelected count as active.
        if (!job.IsSelected)
            continue;
        TActiveBackup item{job.fileName, ""};
        // Each call reads every active machine's configuration afresh; an empty path skips the
        // read and keeps the name empty.
        if (!item.sVmx.empty())
            item.sName = TvmxHardware::Read(item.sVmx).DisplayName;
        active.push_back(item);
    }
    return active;
}
