/*
 * Builds the archive tree's small INI-style metadata files from database rows and writes them
 * through WriteArchiveFile. createVirtualMachineMetaData writes "vminfo.metadata" from the
 * machine's row and then a ".hint" file named after the machine. createScheduleMetaData writes
 * "schedule.metadata" from the job's schedule row, the schedule row and the run end it is given.
 * Each answers the first write failure, or empty when all writes succeeded or the input gave
 * nothing to write.
 */
#include "worker/backup/ArchiveMetaDataFiles.h"

#include "db/AppDBJobs.h"
#include "db/AppDBSchedules.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "metadata/ArchiveFileWriter.h"
#include "types/ScheduleDays.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

} // namespace

std::string HintFileName(const std::string& sName) {
    // Surrounding spaces go first, so " my/vm/x " gives "my/vm/x", then "myvm/x" after the loop,
    // then "myvmx.hint".
    std::string name = Trim(sName);
    for (const char c : {'?', '/', '\\', '*', ':', ';'}) {
        const auto pos = name.find(c);
        if (pos != std::string::npos)
            name.erase(pos, 1);
    }
    // A name with a second "/" or a NUL would point into another folder or end early.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }),
               name.end());
    // A name left empty after stripping gives just ".hint".
    return name + ".hint";
}

std::string createVirtualMachineMetaData(const std::string& sVmFolder, int VMID, const TFileIoSeam* pSeam) {
    // No folder or a non-positive id means there is nothing to describe; the empty answer counts
    // as success.
    if (sVmFolder.empty() || VMID <= 0)
        return {};
    const TVMRecord vm = TAppDB::VMRecordforID(VMID);
    // A looked-up row whose VMID differs means no machine has this id, so nothing is written and
    // nothing is reported.
    if (vm.VMID != VMID)
        return {};
    // The trailing delimiter lets both file names be appended directly to the folder.
    const std::string folder = IncludeTrailingPathDelimiter(sVmFolder);
    const std::string file = folder + "vminfo.metadata";
    WriteSysLogLine("writing vm metadata file at \"" + file);
    TIniFile ini(file);
    ini.WriteString("general", "config.version", "1.0");
    ini.WriteString("general", "lastUpdated", DateTimeToISO(Now()));
    ini.WriteString("vm", "VMID", std::to_string(VMID));
    ini.WriteString("vm", "UUIDBios", vm.UUIDBios);
    ini.WriteString("vm", "Vmx", vm.Vmx);
    ini.WriteString("vm", "Name", vm.Name);
    // The ".hint" file is only attempted once "vminfo.metadata" was written; a failure there is
    // answered at once.
    if (std::string failure = WriteArchiveFile(file, ini.Text(), pSeam); !failure.empty())
        return failure;
    // The ".hint" file's content is a single line feed; only its name carries the machine's name.
    return WriteArchiveFile(folder + HintFileName(vm.Name), "\n", pSeam);
}

std::string createScheduleMetaData(const TjobWorker& job, const TScheduleRunEnd& end,
                                   const TFileIoSeam* pSeam) {
    // Only a job with a schedule folder and a positive schedule id gets a "schedule.metadata".
    if (job.sTargetJobBase.empty() || job.ScheduleID <= 0)
        return {};
    const std::string file = IncludeTrailingPathDelimiter(job.sTargetJobBase) + "schedule.metadata";
    const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(job.JobID, job.ScheduleID);
    // A missing row, or one for another schedule, means there is nothing to describe, and the
    // empty answer is success.
    if (row.ScheduleID < 0 || row.ScheduleID != job.ScheduleID)
        return {};
    const TScheduleRecord schedule = TAppDB::FindScheduleByID(job.ScheduleID);
    WriteSysLogLine("create metadata file at \"" + file);
    TIniFile ini(file);
    ini.WriteString("general", "config.version", "1.0");
    ini.WriteString("vmjob", "ID", std::to_string(row.JobID));
    ini.WriteString("vmjob", "rotation", std::to_string(row.Rotation));
    ini.WriteString("vmjob", "scheduled", row.Scheduled);
    ini.WriteString("vmjob", "scheduledRan", TrueFalse(row.ScheduledRan));
    ini.WriteString("vmjob", "lastRun", row.lastRun);
    // The status and finish time come from end rather than from the row, since the row does not
    // hold them yet.
    ini.WriteString("vmjob", "lastRunStatus", std::to_string(end.eStatus));
    ini.WriteString("vmjob", "lastRunFinished", DateTimeToISO(end.dtFinished));
    ini.WriteString("schedule", "ID", std::to_string(schedule.ID));
    ini.WriteString("schedule", "Description", schedule.Description);
    ini.WriteString("schedule", "ScheduleType", std::to_string(schedule.ScheduleType));
    ini.WriteString("schedule", "Scheduled", schedule.Scheduled);
    ini.WriteString("schedule", "RepeatAfter", std::to_string(schedule.RepeatAfter));
    ini.WriteString("schedule", "RepeatTimes", std::to_string(schedule.RepeatTimes));
    ini.WriteString("schedule", "Quota", std::to_string(schedule.Quota));
    // Booleans are written as "True" or "False" through TrueFalse.
    ini.WriteString("schedule", "Unlimited", TrueFalse(schedule.Unlimited));
    // The schedule's days are stored as DaysToString formats them.
    ini.WriteString("schedule", "Days", DaysToString(schedule.Days));
    ini.WriteString("schedule", "TargetVolume", schedule.TargetVolume);
    // The file is written once, from the INI text built in memory above.
    return WriteArchiveFile(file, ini.Text(), pSeam);
}
