#include "worker/archivejobs/ZipJob.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "shell/ZipArguments.h"
#include "shell/ZipListing.h"
#include "util/FileSystem.h"
#include "worker/archivejobs/ArchiveJobRun.h"
#include "worker/archivejobs/IncludeList.h"
#include "worker/archivejobs/ZipFileList.h"
#include "worker/common/ArchiveFiles.h"

#include <vector>

namespace {

const char* const cIncludeList = "include.lst";
const char* const cJobMetaData = "job.metadata";

std::string ZipNameFor(const std::string& sVmx) {
    const std::string name = ExtractFileName(sVmx);
    return name.substr(0, name.size() - ExtractFileExt(name).size()) + ".zip";
}

// The names to pack: "job.metadata" when it is there, then every file row's stored name. A row whose file
// is missing cannot be packed, and a file under the name of the zip or the list would be overwritten, so
// then nothing is packed.
bool NamesToPack(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName,
                 const TBackupArchiveDetailList& lines, std::vector<std::string>& names) {
    if (FileExists(sFolder + cJobMetaData))
        names.push_back(cJobMetaData);
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        if (stored == sZipName || stored == cIncludeList) {
            WriteSysLogLine("Error: the archive holds a file named " + stored + ", nothing is compressed.");
            return false;
        }
        if (!FileExists(sFolder + stored)) {
            WriteSysLogLine("Error - file not found " + sFolder + stored);
            TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                             stored + " not found, nothing is compressed.");
            return false;
        }
        names.push_back(stored);
    }
    return true;
}

// The originals go only when the zip lists each of them with the size it has on the disk.
bool ZipHoldsEveryFile(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName,
                       const std::vector<std::string>& names) {
    const std::optional<TZipMembers> members = ListZipMembers(sFolder, sZipName);
    if (!members) {
        WriteSysLogLine("Error: unable to list the compressed file " + sFolder + sZipName);
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail, sZipName + " cannot be listed.");
        return false;
    }
    for (const std::string& name : names) {
        const auto member = members->find(name);
        const auto size = static_cast<uint64_t>(getFileSize(sFolder + name));
        if (member != members->end() && member->second == size)
            continue;
        WriteSysLogLine("Error: the compressed file " + sZipName + " does not hold " + name +
                        " with its size " + std::to_string(size));
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         sZipName + " does not hold " + name + ".");
        return false;
    }
    return true;
}

// Packs the archive and removes what the zip holds; when it fails, the archive is as before.
TStepResult CompressArchive(const TjobWorker& job, const TBackupArchiveRecord& archive,
                            const TBackupArchiveDetailList& lines) {
    const std::string zipName = ZipNameFor(job.sVmx);
    TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
    TAppDB::BackupArchiveZeroRunningTotals(job);
    TAppDB::UpdateBackupArchive(job, bsProcessing, job.dtStart, "Starting compress job");
    const std::string folder = IncludeTrailingPathDelimiter(archive.TargetPath);
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(folder, lines) ||
        !ZipFileNameIsSafe(zipName, archive.ID))
        return srFailed;
    if (archive.bCompressed) {
        WriteSysLogLine("Error: archive " + std::to_string(archive.ID) + " is compressed already in " +
                        archive.ZipFileName + ", the archive is left as it is.");
        return srFailed;
    }
    std::vector<std::string> names;
    if (!NamesToPack(job, folder, zipName, lines, names))
        return srFailed;
    RemoveArchiveFile(folder + cIncludeList);
    uint64_t total = 0;
    for (const std::string& name : names) {
        WriteIncludeListLine(folder, cIncludeList, ZipListEntry(name));
        total += static_cast<uint64_t>(getFileSize(folder + name));
    }
    const bool packed = ZipFileList(job, folder, zipName, cIncludeList, total) == srDone &&
                        ZipHoldsEveryFile(job, folder, zipName, names);
    RemoveArchiveFile(folder + cIncludeList);
    if (!packed) {
        RemoveArchiveFile(folder + zipName);
        return srFailed;
    }
    // Recorded before the originals go, so the row never says plain for an archive that is only a zip.
    TAppDB::updateBackupArchiveCompressState(archive.ID, zipName, true,
                                             static_cast<uint64_t>(getFileSize(folder + zipName)));
    for (const TBackupArchiveDetailRecord& line : lines)
        RemoveArchiveFile(folder + StoredFileName(line.FileName));
    RemoveSnapshotFolder(folder);
    return srDone;
}

} // namespace

void ProcessZipJob(const TjobWorker& job) {
    RunArchiveJob(job, "Starting Zip Job",
                  [&job](const TBackupArchiveRecord& archive, const TBackupArchiveDetailList& lines) {
                      return CompressArchive(job, archive, lines);
                  },
                  {bsCompressed, "Compressed"}, {bsFailed, "Compress failed"});
}
