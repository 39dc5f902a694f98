#include "worker/archivejobs/DeleteJob.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveRemoval.h"
#include "worker/jobrecord/JobLogSection.h"
#include "worker/jobrecord/JobStatusTrail.h"
#include "worker/jobrecord/StepHold.h"

#include <optional>
#include <vector>

namespace {

// Removes one stored file, with the running totals and an activity row for it; a file that stays ends the
// deletion.
bool DeleteStoredFile(const TjobWorker& job, const TArchiveFolder& folder,
                      const TBackupArchiveDetailRecord& line, const std::string& sStored,
                      const TFileIoSeam* pSeam) {
    TAppDB::UpdateBackupArchiveProcessingFile(line.BackupArchiveID, line.FileName, folder.Size(sStored),
                                              false);
    const bool removed = folder.Remove(sStored, pSeam);
    TAppDB::IncrementBackupArchiveProcessedSize(line.BackupArchiveID);
    if (!removed) {
        WriteSysLogLine("Error: Unable to delete file " + folder.Path() + sStored);
        return false;
    }
    TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
    TAppDB::WriteLog(job.sVmx, bpDelete, bsSuccess, llDetail, line.FileName);
    return true;
}

// An activity row naming what of the archive stayed (the folder itself when nothing else did), as a
// deletion that failed writes it.
void LogWhatStays(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sStayed) {
    TAppDB::WriteLog(job.sVmx, bpDelete, bsFailed, llDetail, sStayed.empty() ? folder.Path() : sStayed);
}

// Removes the archive; the outcome when nothing of it is left, nothing when something of it stayed (an
// activity row names it).
std::optional<std::string> DeleteArchive(const TjobWorker& job, const TBackupArchiveRecord& archive,
                                         const TArchiveFolder& folder, const TFileIoSeam* pSeam) {
    TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
    TAppDB::BackupArchiveZeroRunningTotals(job.ArchiveID);
    const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive.ID);
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(folder, lines))
        return std::nullopt;
    const std::string stayed = RemoveArchiveContents(
        folder, archive, lines, [&](const TBackupArchiveDetailRecord& line, const std::string& sStored) {
            return DeleteStoredFile(job, folder, line, sStored, pSeam);
        });
    if (stayed.empty()) {
        TStepHold::At(TStepHold::cArchiveEmptied);
        if (std::optional<std::string> outcome = EmptiedFolderOutcome(folder))
            return outcome;
    }
    LogWhatStays(job, folder, stayed);
    return std::nullopt;
}

} // namespace

void ProcessDeleteJob(const TjobWorker& job, const TFileIoSeam* pSeam) {
    OpenJobLogSection(job.JobType);
    UpdateJobStatusStart(job);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    // The folder is walked by descriptor from here on, whatever is put in its place.
    const TArchiveFolder folder(archive.ID > 0 ? archive.TargetPath : std::string());
    const std::optional<std::string> deleted =
        archive.ID > 0 ? DeleteArchive(job, archive, folder, pSeam) : std::nullopt;
    if (deleted) {
        // The archive is marked deleted with the job's outcome, or neither is written.
        UpdateJobStatusEnds(job, bsDeleted, *deleted, Now(), [&archive] {
            TStepHold::At(TStepHold::cDeletedMark);
            TAppDB::markBackupArchiveDeleted(archive.ID);
        });
    } else {
        UpdateJobStatusEnds(job, bsFailed, "Errors while Deleting");
    }
    CloseJobLogSection();
}

void RecordCutShortDeletion(const TjobWorker& job, const TBackupArchiveRecord& archive,
                            const std::string& sInfo) {
    const TArchiveFolder folder(archive.TargetPath);
    const TCutShortRemoval left =
        FinishCutShortRemoval(folder, archive, TAppDB::BackupArchiveDetailsList(archive.ID));
    if (left.outcome) {
        RecordJobEnd(job, bsDeleted, *left.outcome,
                     [&archive] { TAppDB::markBackupArchiveDeleted(archive.ID); });
        return;
    }
    LogWhatStays(job, folder, left.sStays);
    RecordJobEnd(job, bsFailed, sInfo);
}
