#include "worker/archivejobs/DeleteJob.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "worker/common/ArchiveFiles.h"
#include "worker/common/JobLogSection.h"
#include "worker/common/JobStatusTrail.h"

namespace {

// Deletes the stored files in line order and stops at the first one that stays; true when all went.
bool DeletePlainFiles(const TjobWorker& job, const TArchiveFolder& folder,
                      const TBackupArchiveDetailList& lines, const TFileIoSeam* pSeam) {
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        const TEntryKind kind = folder.Kind(stored);
        if (kind == ekMissing || kind == ekFolder)
            continue;
        TAppDB::UpdateBackupArchiveProcessingFile(line.BackupArchiveID, line.FileName, folder.Size(stored),
                                                  false);
        const bool removed = folder.Remove(stored, pSeam);
        TAppDB::IncrementBackupArchiveProcessedSize(line.BackupArchiveID);
        if (!removed) {
            WriteSysLogLine("Error: Unable to delete file " + folder.Path() + stored);
            TAppDB::WriteLog(job.sVmx, bpDelete, bsFailed, llDetail, line.FileName);
            return false;
        }
        TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
        TAppDB::WriteLog(job.sVmx, bpDelete, bsSuccess, llDetail, line.FileName);
    }
    return true;
}

// Removes the archive's files; true when nothing of them is left.
bool DeleteArchiveFiles(const TjobWorker& job, const TBackupArchiveRecord& archive,
                        const TArchiveFolder& folder, const TBackupArchiveDetailList& lines,
                        const TFileIoSeam* pSeam) {
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(folder, lines))
        return false;
    if (archive.bCompressed) {
        if (RemoveCompressedArchive(folder, archive, lines) != zrFailed)
            return true;
        TAppDB::WriteLog(job.sVmx, bpDelete, bsFailed, llDetail, archive.ZipFileName);
        return false;
    }
    const bool deleted = DeletePlainFiles(job, folder, lines, pSeam);
    RemoveSnapshotFolder(folder);
    return deleted;
}

void RemoveArchiveFolder(const TArchiveFolder& folder) {
    if (!folder.RemoveFolder())
        WriteSysLogLine("Error: Unable to delete folder " + folder.Path());
}

} // namespace

void ProcessDeleteJob(const TjobWorker& job, const TFileIoSeam* pSeam) {
    OpenJobLogSection(job.JobType);
    UpdateJobStatusStart(job);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    bool deleted = false;
    // The folder is walked by descriptor from here on, whatever is put in its place.
    const TArchiveFolder folder(archive.ID > 0 ? archive.TargetPath : std::string());
    if (archive.ID > 0) {
        TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
        TAppDB::BackupArchiveZeroRunningTotals(job.ArchiveID);
        deleted =
            DeleteArchiveFiles(job, archive, folder, TAppDB::BackupArchiveDetailsList(archive.ID), pSeam);
    }
    if (deleted) {
        RemoveMetadataFiles(folder);
        RemoveArchiveFolder(folder);
        // The archive is marked deleted with the job's outcome, or neither is written.
        TDbTransaction outcome(TAppDB::Connection(), TDbTransaction::tkWrite);
        UpdateJobStatusEnds(job, bsDeleted, "Deleted");
        TAppDB::markBackupArchiveDeleted(archive.ID);
        outcome.Commit();
    } else {
        UpdateJobStatusEnds(job, bsFailed, "Errors while Deleting");
    }
    CloseJobLogSection();
}
