#include "worker/archivejobs/DeleteJob.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "worker/common/ArchiveFiles.h"
#include "worker/common/JobLogSection.h"
#include "worker/common/JobStatusTrail.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Deletes the stored files in line order and stops at the first one that stays; true when all went.
bool DeletePlainFiles(const TjobWorker& job, const std::string& sFolder,
                      const TBackupArchiveDetailList& lines) {
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string path = sFolder + StoredFileName(line.FileName);
        if (!FileExists(path))
            continue;
        TAppDB::UpdateBackupArchiveProcessingFile(line.BackupArchiveID, line.FileName,
                                                  static_cast<uint64_t>(getFileSize(path)), false);
        const bool removed = RemoveArchiveFile(path);
        TAppDB::IncrementBackupArchiveProcessedSize(line.BackupArchiveID);
        if (!removed) {
            WriteSysLogLine("Error: Unable to delete file " + path);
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
                        const std::string& sFolder, const TBackupArchiveDetailList& lines) {
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(sFolder, lines))
        return false;
    if (archive.bCompressed) {
        if (RemoveCompressedArchive(sFolder, archive, lines) != zrFailed)
            return true;
        TAppDB::WriteLog(job.sVmx, bpDelete, bsFailed, llDetail, archive.ZipFileName);
        return false;
    }
    const bool deleted = DeletePlainFiles(job, sFolder, lines);
    RemoveSnapshotFolder(sFolder);
    return deleted;
}

void RemoveArchiveFolder(const std::string& sFolder) {
    if (::rmdir(sFolder.c_str()) != 0 && errno != ENOENT)
        WriteSysLogLine("Error: Unable to delete folder " + sFolder);
}

} // namespace

void ProcessDeleteJob(const TjobWorker& job) {
    OpenJobLogSection("Starting Delete Job");
    UpdateJobStatusStart(job);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    bool deleted = false;
    std::string folder;
    if (archive.ID > 0) {
        folder = IncludeTrailingPathDelimiter(archive.TargetPath);
        TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
        TAppDB::BackupArchiveZeroRunningTotals(job);
        deleted = DeleteArchiveFiles(job, archive, folder, TAppDB::BackupArchiveDetailsList(archive.ID));
    }
    if (deleted) {
        RemoveMetadataFiles(folder);
        RemoveArchiveFolder(folder);
        UpdateJobStatusEnds(job, bsDeleted, "Deleted");
        TAppDB::markBackupArchiveDeleted(archive.ID);
    } else {
        UpdateJobStatusEnds(job, bsFailed, "Errors while Deleting");
    }
    CloseJobLogSection();
}
