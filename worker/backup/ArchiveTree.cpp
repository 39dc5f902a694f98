#include "worker/backup/ArchiveTree.h"

#include "archive/ArchivePaths.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "rights/TrustedProgram.h"
#include "shell/Shell.h"
#include "types/ScheduleTypeNames.h"
#include "util/FileSystem.h"
#include "worker/backup/ArchiveMetaDataFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

std::string TypeFolder(TScheduleType eType) {
    const TScheduleTypeNames* names = ScheduleTypeNames(eType);
    return names ? names->sFolder : "";
}

// Adds one level; an empty level adds nothing.
std::string AddLevel(const std::string& sPath, const std::string& sLevel) {
    return sLevel.empty() ? sPath : IncludeTrailingPathDelimiter(sPath) + sLevel;
}

// How many seconds past now an on-demand folder may be named for: more on-demand archives of one machine
// than this within so short a time only come from a fault.
constexpr int cOnDemandSecondsAhead = 3600;

} // namespace

std::string ClaimOnDemandFolder(const std::string& sTypeFolder, TDateTime now) {
    for (int ahead = 0; ahead < cOnDemandSecondsAhead; ++ahead) {
        const std::string folder = IncludeTrailingPathDelimiter(
            AddLevel(sTypeFolder, DateTimeTag(IncMilliSeconds(now, ahead * 1000))));
        if (TAppDB::findArchiveIDforTargetPath(folder) != -1)
            continue;
        // Made exclusively: a folder or link already at the name, planted or another worker's, is passed
        // over.
        if (::mkdir(folder.c_str(), 0777) == 0)
            return folder;
        if (errno != EEXIST) {
            WriteSysLogLine("Unable to create the archive folder " + folder + ": " + std::strerror(errno));
            return {};
        }
    }
    WriteSysLogLine("No free on-demand archive folder in " + sTypeFolder);
    return {};
}

namespace {

// A folder with its missing parents; a rotation slot is reused by design once its old archive is removed,
// so it may already exist. Empty when it cannot be made.
std::string MakeFolder(const std::string& sFolder) {
    std::error_code ec;
    if (!DirectoryExists(sFolder))
        std::filesystem::create_directories(sFolder, ec);
    return DirectoryExists(sFolder) ? sFolder : std::string();
}

} // namespace

std::string PadNumber(int iValue, size_t iWidth) {
    std::string s = std::to_string(iValue);
    if (s.size() < iWidth)
        s.insert(0, iWidth - s.size(), '0');
    return s;
}

std::string DateTimeTag() {
    return DateTimeTag(Now());
}

std::string DateTimeTag(TDateTime dt) {
    const TDateTimeParts p = DecodeDateTime(dt);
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
    if (!OpenTrustedProgram(script, reason).IsOpen()) {
        WriteSysLogLine("Refusing to run the getHostId script: " + reason);
        return {};
    }
    std::string output, errors;
    TShell::ExecuteAndWait(script, {}, sAppLibraryPath, "", output, errors,
                           ToolLimits(TTool::tlHostIdScript));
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

TjobWorker setupBackupLocation(TjobWorker job, std::string& sFailure, const TFileIoSeam* pSeam) {
    sFailure.clear();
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

    std::string path = AddLevel(root, host);
    path = AddLevel(path, PadNumber(vmid, 3));
    const std::string machineFolder = path;
    path = AddLevel(path, TypeFolder(job.ScheduleType));
    const std::string typeFolder = path;
    std::string scheduleFolder;
    if (!schedule.empty()) {
        path = AddLevel(path, schedule);
        scheduleFolder = path;
    }
    // An on-demand archive's own folder is made below in the type folder, so that one is what must stay
    // inside the archive tree; the host script's output is outside input too.
    path = IncludeTrailingPathDelimiter(onDemand ? typeFolder : AddLevel(path, slot));
    if (!IsArchiveFolderInTree(path, volume)) {
        WriteSysLogLine("The archive folder " + path + " does not lie under " + root);
        return job;
    }
    path = MakeFolder(path);
    if (onDemand && !path.empty())
        path = ClaimOnDemandFolder(path, Now());
    if (path.empty())
        return job;
    sFailure = createVirtualMachineMetaData(machineFolder, vmid, pSeam);
    if (!sFailure.empty())
        return job;
    job.sTargetJobBase = scheduleFolder;
    job.sTarget = path;
    return job;
}
