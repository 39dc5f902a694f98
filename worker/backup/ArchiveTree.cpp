#include "worker/backup/ArchiveTree.h"

#include "archive/ArchivePaths.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "platform/TrustedPath.h"
#include "settings/ProcessSettings.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"
#include "worker/backup/ArchiveMetaDataFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

std::string TypeFolder(TScheduleType eType) {
    switch (eType) {
    case stDate:
        return "Date";
    case stDayOfWeek:
        return "Week";
    case stDayOfMonth:
        return "Month";
    case stDayOfYear:
        return "Year";
    case stOnDemand:
        return "OnDemand";
    default:
        return "";
    }
}

// Adds one level; an empty level adds nothing.
std::string AddLevel(const std::string& sPath, const std::string& sLevel) {
    return sLevel.empty() ? sPath : IncludeTrailingPathDelimiter(sPath) + sLevel;
}

} // namespace

std::string PadNumber(int iValue, size_t iWidth) {
    std::string s = std::to_string(iValue);
    if (s.size() < iWidth)
        s.insert(0, iWidth - s.size(), '0');
    return s;
}

std::string DateTimeTag() {
    const TDateTimeParts p = DecodeDateTime(Now());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

std::string getHostID() {
    const std::string script = sAppLibraryPath + "getHostID.sh";
    if (!FileExists(script)) {
        WriteSysLogLine("Unable to run the getHostId script. Script could not be located.");
        return {};
    }
    // The root worker starts this script (as the user): it must be one that only root could have put there.
    std::string reason;
    if (!IsTrustedProgramPath(script, reason)) {
        WriteSysLogLine("Refusing to run the getHostId script: " + reason);
        return {};
    }
    std::string output, errors;
    TShell::ExecuteAndWait(script, {}, sAppLibraryPath, "", output, errors);
    output.erase(std::remove(output.begin(), output.end(), '\n'), output.end());
    if (output.empty())
        WriteSysLogLine("getHostId script did not return a result.");
    else
        WriteSysLogLine("getHostID returned: " + output);
    return output;
}

std::string getHostIDLastSegment() {
    const std::string id = getHostID();
    const auto dash = id.rfind('-');
    return dash == std::string::npos ? id : id.substr(dash + 1);
}

int currentJobRotation(const TjobWorker& job) {
    if (job.JobType != jtBackup)
        return 0;
    const TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(job.JobID, job.ScheduleID);
    if (row.JobID < 0)
        return 0;
    int rotation = 1;
    if (job.Quota > 0) {
        rotation = row.Rotation + 1;
        if (rotation > job.Quota)
            rotation = 1;
    }
    TAppDB::UpdateVMJobRotation(job.JobID, job.ScheduleID, rotation);
    return rotation;
}

TjobWorker setupBackupLocation(TjobWorker job) {
    std::string volume = job.sTargetVolumeName;
    if (volume.empty()) {
        volume = TAppDB::readDefaultTarget();
        job.sTargetVolumeName = volume;
    }
    const std::string root = ArchiveTreeRoot(volume);
    job.sTarget.clear();
    const int vmid = TAppDB::VMIDforVirtualMachineVmx(job.sVmx);
    if (vmid < 0) {
        WriteSysLogLine("The vmx file " + job.sVmx +
                        " has no vmid in our database, please reregister the VM in the job screen.");
        return job;
    }
    if (!DirectoryExists(root)) {
        WriteSysLogLine("Backup target " + root + " does not exist. Is the disk mounted?");
        return job;
    }
    const std::string host = getHostIDLastSegment();
    job.JobRotation = currentJobRotation(job);
    const bool onDemand = job.ScheduleType == stOnDemand;
    const std::string slot = onDemand ? "" : PadNumber(job.JobRotation, 2);
    const std::string schedule = onDemand ? "" : PadNumber(job.ScheduleID, 2);
    const std::string stamp = onDemand ? DateTimeTag() : "";

    std::string path = AddLevel(root, host);
    path = AddLevel(path, PadNumber(vmid, 3));
    const std::string machineFolder = path;
    path = AddLevel(AddLevel(path, TypeFolder(job.ScheduleType)), stamp);
    std::string scheduleFolder;
    if (!schedule.empty()) {
        path = AddLevel(path, schedule);
        scheduleFolder = path;
    }
    path = IncludeTrailingPathDelimiter(AddLevel(path, slot));
    // The host script's output is outside input too: the folder must stay inside the archive tree.
    if (!IsArchiveFolderInTree(path, volume)) {
        WriteSysLogLine("The archive folder " + path + " does not lie under " + root);
        return job;
    }
    std::error_code ec;
    if (!DirectoryExists(path))
        std::filesystem::create_directories(path, ec);
    if (!DirectoryExists(path))
        return job;
    createVirtualMachineMetaData(machineFolder, vmid);
    job.sTargetJobBase = scheduleFolder;
    job.sTarget = path;
    return job;
}
