#include "worker/archivejobs/ZipJob.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "shell/ZipArguments.h"
#include "shell/ZipListing.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveLeftovers.h"
#include "worker/archivejobs/ArchiveJobRun.h"
#include "worker/archivejobs/IncludeList.h"
#include "worker/archivejobs/ZipFileList.h"
#include "worker/archivejobs/ZipWork.h"
#include "worker/jobrecord/StepHold.h"

#include <vector>

namespace {

const char* const cJobMetaData = "job.metadata";

std::string ZipNameFor(const std::string& sVmx) {
    const std::string name = ExtractFileName(sVmx);
    return name.substr(0, name.size() - ExtractFileExt(name).size()) + ".zip";
}

// Whether the entry at a name can be packed: only a regular file is (zip would pack what a link points
// at); logs the refusal otherwise.
bool PackableFile(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sName) {
    switch (folder.Kind(sName)) {
    case ekRegularFile:
        return true;
    case ekMissing:
        WriteSysLogLine("Error - file not found " + folder.Path() + sName);
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         sName + " not found, nothing is compressed.");
        return false;
    default:
        WriteSysLogLine("Error: " + folder.Path() + sName + " is not a regular file, nothing is compressed.");
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         sName + " is not a regular file, nothing is compressed.");
        return false;
    }
}

// The names to pack: "job.metadata" when it is there, then every file row's stored name. A row whose file
// is missing or is not a regular file cannot be packed, and a file under the name of the zip would be
// overwritten, so then nothing is packed.
bool NamesToPack(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sZipName,
                 const TBackupArchiveDetailList& lines, std::vector<std::string>& names) {
    if (folder.Kind(cJobMetaData) != ekMissing) {
        if (!PackableFile(job, folder, cJobMetaData))
            return false;
        names.push_back(cJobMetaData);
    }
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        if (stored == sZipName) {
            WriteSysLogLine("Error: the archive holds a file named " + stored + ", nothing is compressed.");
            return false;
        }
        if (!PackableFile(job, folder, stored))
            return false;
        names.push_back(stored);
    }
    return true;
}

// The originals go only when the zip lists each of them with the size it has on the disk.
bool ZipHoldsEveryFile(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sZipName,
                       const std::vector<std::string>& names) {
    const std::optional<TZipListing> listing = ListZipMembers(folder.Path(), sZipName);
    if (!listing) {
        WriteSysLogLine("Error: unable to list the compressed file " + folder.Path() + sZipName);
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail, sZipName + " cannot be listed.");
        return false;
    }
    for (const std::string& name : names) {
        const auto member = listing->files.find(name);
        const uint64_t size = folder.Size(name);
        if (member != listing->files.end() && member->second == size)
            continue;
        WriteSysLogLine("Error: the compressed file " + sZipName + " does not hold " + name +
                        " with its size " + std::to_string(size));
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         sZipName + " does not hold " + name + ".");
        return false;
    }
    return true;
}

// Packs the names into the zip in a work folder of its own and, once the zip holds every file, records the
// archive as compressed and removes the originals; whatever it made goes again when it fails.
TStepResult PackAndReplace(const TjobWorker& job, const TBackupArchiveRecord& archive,
                           const TArchiveFolder& folder, const std::string& sZipName,
                           const TBackupArchiveDetailList& lines, const std::vector<std::string>& names) {
    TZipWork work(folder, sZipName);
    TIncludeList list(work.Path());
    bool listed = work.Created() && list.Created();
    uint64_t total = 0;
    for (const std::string& name : names) {
        listed = listed && list.WriteLine(ZipListEntry(name));
        total += folder.Size(name);
    }
    if (!listed) {
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         folder.Path() + " compress filelist could not be written.");
        return srFailed;
    }
    if (ZipFileList(job, folder, sZipName, std::string(cZipWorkFolder) + "/" + list.Name(), total) ==
            srFailed ||
        !ZipHoldsEveryFile(job, folder, sZipName, names))
        return srFailed;
    TStepHold::At(TStepHold::cZipChecked);
    // Recorded before the originals go, so the row never says plain for an archive that is only a zip.
    TAppDB::updateBackupArchiveCompressState(archive.ID, sZipName, true, folder.Size(sZipName));
    work.KeepZip();
    for (const TBackupArchiveDetailRecord& line : lines)
        folder.Remove(StoredFileName(line.FileName));
    RemoveSnapshotFolder(folder);
    return srDone;
}

// A compressed archive is left as it is.
TStepResult CompressedAlready(const TBackupArchiveRecord& archive) {
    WriteSysLogLine("Error: archive " + std::to_string(archive.ID) + " is compressed already in " +
                    archive.ZipFileName + ", the archive is left as it is.");
    return srFailed;
}

// Packs the archive and removes what the zip holds; when it fails, the archive is as before. The row names
// the zip before zip makes it, so that a compression cut short at any point leaves a row that tells which
// zip is not the archive's (ArchiveLeftovers.h); it says compressed only once the zip holds every file.
TStepResult CompressArchive(const TjobWorker& job, const TBackupArchiveRecord& archive,
                            const TBackupArchiveDetailList& lines) {
    const std::string zipName = ZipNameFor(job.sVmx);
    TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
    TAppDB::BackupArchiveZeroRunningTotals(job.ArchiveID);
    TAppDB::UpdateBackupArchive(job.ArchiveID, bsProcessing, job.dtStart, "Starting compress job");
    const TArchiveFolder folder(archive.TargetPath);
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(folder, lines) ||
        !ZipFileNameIsSafe(zipName, archive.ID))
        return srFailed;
    if (archive.bCompressed)
        return CompressedAlready(archive);
    if (!RemoveJobLeftovers(folder, archive, lines).empty())
        return srFailed;
    // The zip the row named may have proved to hold the archive, as the row now says: zip would pack the
    // files beside it, one of which may be short, over the only whole copy.
    if (const TBackupArchiveRecord now = TAppDB::BARecordforArchiveID(archive.ID); now.bCompressed)
        return CompressedAlready(now);
    std::vector<std::string> names;
    if (!NamesToPack(job, folder, zipName, lines, names))
        return srFailed;
    TAppDB::updateBackupArchiveCompressState(archive.ID, zipName, false, 0);
    if (PackAndReplace(job, archive, folder, zipName, lines, names) == srDone)
        return srDone;
    // What the compression made went with it: the row names no zip again.
    TAppDB::updateBackupArchiveCompressState(archive.ID, "", false, 0);
    return srFailed;
}

} // namespace

void ProcessZipJob(const TjobWorker& job) {
    RunArchiveJob(job,
                  [&job](const TBackupArchiveRecord& archive, const TBackupArchiveDetailList& lines) {
                      return CompressArchive(job, archive, lines);
                  },
                  {bsCompressed, "Compressed"}, {bsFailed, "Compress failed"});
}
