#include "worker/restore/RestoreJob.h"

#include "archive/ArchivePaths.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "metadata/HotBackupRepair.h"
#include "metadata/JobMetaDataReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/jobrecord/JobLogSection.h"
#include "worker/jobrecord/JobStatusTrail.h"
#include "worker/restore/RestoreFile.h"
#include "worker/restore/RestoreFolder.h"
#include "worker/restore/RestoredVmx.h"

#include <optional>

namespace {

const char* const cSnapshotFolder = "backupSnapshot/";

struct TRestoreEnd {
    TBackupStatus eStatus = bsFailed;
    std::string sInfo;
};

TRestoreEnd Failure(const std::string& sInfo) {
    return {bsFailed, sInfo};
}

bool IsSnapshotRow(const TBackupArchiveDetailRecord& row) {
    return row.FileName.find(cSnapshotFolder) != std::string::npos;
}

std::string ExtensionLower(const TBackupArchiveDetailRecord& row) {
    return LowerCase(ExtractFileExt(row.FileName));
}

// What the file passes leave: whether a file failed, and how many were restored.
struct TPassResult {
    bool bFailed = false;
    int iRestored = 0;

    void Add(TStepResult file) {
        bFailed = bFailed || file == srFailed;
        if (file == srDone)
            ++iRestored;
    }
};

// Every file of the machine's own folder; the snapshot's files wait for the second pass. An old hot
// backup's memory file was copied while the machine wrote it, so its digest cannot match.
void RestoreTopLevelFiles(const TjobWorker& job, const TArchiveFolder& archive, const TRestoreFolder& folder,
                          const TBackupArchiveDetailList& rows, bool bRepair, TPassResult& result,
                          bool& bSnapshotSeen, const TFileIoSeam* pSeam) {
    for (const TBackupArchiveDetailRecord& row : rows) {
        if (IsSnapshotRow(row)) {
            bSnapshotSeen = true;
            continue;
        }
        TStepResult file = RestoreFile(job, archive, folder, row, pSeam);
        if (file == srFailed && bRepair && ExtensionLower(row) == ".vmem") {
            WriteSysLogLine("Restoring backup with broken vmsd file, ignoring md5sum error on memory backed "
                            "file as it is expected.");
            file = srDone;
        }
        result.Add(file);
    }
}

// The saved state and memory of the snapshot, then the configuration pointed at the state file.
void RestoreRunningState(const TjobWorker& job, const TArchiveFolder& archive, const TRestoreFolder& folder,
                         const TBackupArchiveDetailList& rows, TPassResult& result,
                         const TFileIoSeam* pSeam) {
    std::string stateFile;
    for (const TBackupArchiveDetailRecord& row : rows) {
        const std::string ext = ExtensionLower(row);
        if (!IsSnapshotRow(row) || (ext != ".vmsn" && ext != ".vmem"))
            continue;
        if (ext == ".vmsn" && IsSafeStoredFileName(row.FileName))
            stateFile = row.FileName;
        result.Add(RestoreFile(job, archive, folder, row, pSeam));
    }
    if (!stateFile.empty())
        RewriteVmxCheckPointFile(folder.Path() + "/", job.sVmx, stateFile);
    else
        WriteSysLogLine("Virtual machine state file is missing cannot restore to running state.");
}

// The archive must be there and whole before a folder is made for it: a restore that cannot restore a
// single file fails without leaving an empty bundle behind.
// Nothing when it can be restored, else the information text of the failure.
std::optional<std::string> CheckArchive(const TBackupArchiveRecord& archive, int ArchiveID,
                                        const TBackupArchiveDetailList& rows) {
    const std::string id = std::to_string(ArchiveID);
    if (archive.ID <= 0) {
        WriteSysLogLine("Error - archive " + id + " not found, nothing is restored.");
        return "Restore failed, the archive record was not found.";
    }
    if (!IsArchiveFolderInTree(archive.TargetPath, archive.Volume)) {
        WriteSysLogLine("Error - the archive folder " + StripLineBreaks(archive.TargetPath) +
                        " does not lie under " + StripLineBreaks(ArchiveTreeRoot(archive.Volume)) +
                        ", nothing is restored.");
        return "Restore failed, the archive folder is not in the archive tree of its volume.";
    }
    if (!DirectoryExists(archive.TargetPath)) {
        WriteSysLogLine("Error - archive folder not found " + archive.TargetPath);
        return "Restore failed, the archive folder was not found.";
    }
    if (rows.empty()) {
        WriteSysLogLine("Error - archive " + id + " lists no files, nothing is restored.");
        return "Restore failed, the archive lists no files.";
    }
    if (archive.bCompressed) {
        WriteSysLogLine("Error - archive " + id + " is compressed, nothing is restored.");
        return "Restore failed, the archive is compressed: decompress it first.";
    }
    return std::nullopt;
}

// A backup writes "job.metadata" (older versions "jobmetadata.ini") only once every file is in the
// archive; without it the backup was stopped or failed part of the way.
bool BackupFinished(const TArchiveFolder& archiveFolder) {
    for (const char* name : cMetadataFileNames)
        if (archiveFolder.Kind(name) == ekRegularFile)
            return true;
    return false;
}

TRestoreEnd RestoreArchive(const TjobWorker& job, TRestoreFolder& folder, const TFileIoSeam* pSeam) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    const TBackupArchiveDetailList rows =
        archive.ID > 0 ? TAppDB::BackupArchiveDetailsList(archive.ID) : TBackupArchiveDetailList();
    if (const auto refused = CheckArchive(archive, job.ArchiveID, rows))
        return Failure(*refused);
    folder = createRestoreFolderName(job, archive);
    if (!folder.Created())
        return Failure("Restore failed, unable to create the restore folder.");
    const TJobMetaData md = TJobMetaDataReader::WasRunningWhenBackedUp(archive);
    const bool repair = md.hotBackup && md.nVersion == cMetaDataVersion1_0;
    if (repair)
        WriteSysLogLine("Restoring backup with broken vmsd file, will have to patch that.");
    TAppDB::updateCurrentJob(true, job.ArchiveID, job.sVmx, job.JobType);
    TAppDB::BackupArchiveZeroRunningTotals(job.ArchiveID);
    // Read by descriptor from here on, whatever is put in the folder's place.
    const TArchiveFolder archiveFolder(archive.TargetPath);

    TPassResult result;
    bool snapshotSeen = false;
    RestoreTopLevelFiles(job, archiveFolder, folder, rows, repair, result, snapshotSeen, pSeam);
    if (repair)
        TJobMetaDataReader::PatchHotBackupVmsdBug(job.sVmx, folder.Path() + "/");
    // A running-state restore of an archive without snapshot files is a plain restore.
    if (snapshotSeen && job.JobType == jtRestoreRunning)
        RestoreRunningState(job, archiveFolder, folder, rows, result, pSeam);

    // What there is was restored and checked all the same, so the user keeps what the archive holds.
    if (!BackupFinished(archiveFolder)) {
        WriteSysLogLine("Error - archive " + std::to_string(job.ArchiveID) + " in " + archiveFolder.Path() +
                        " is incomplete, its backup did not finish.");
        TAppDB::WriteLog(job.sVmx, bpRestore, bsFailed, llDetail,
                         "The archive is incomplete, its backup did not finish.");
        return Failure("Restore failed, the archive is incomplete.");
    }
    if (result.bFailed)
        return Failure("Restore failed tests");
    if (result.iRestored == 0) {
        WriteSysLogLine("Error - no file of archive " + std::to_string(job.ArchiveID) + " was restored.");
        return Failure("Restore failed, no file was restored.");
    }
    return {bsRestored, "Restored"};
}

} // namespace

void ProcessRestoreJob(const TjobWorker& job, const TFileIoSeam* pSeam) {
    OpenJobLogSection(job.JobType);
    UpdateJobStatusStart(job);
    TRestoreFolder folder;
    const TRestoreEnd end = RestoreArchive(job, folder, pSeam);
    if (end.eStatus != bsRestored)
        folder.RemoveIfEmpty();
    UpdateJobStatusEnds(job, end.eStatus, end.sInfo);
    CloseJobLogSection();
}
