#include "worker/backup/RotationCleanup.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "util/SameFile.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveRemoval.h"
#include "worker/jobrecord/StepHold.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What the row of an old archive says while the rotation removes it: a rotation cut short is found by it.
const char* const cBeingRemoved = "Being removed by the rotation of its slot";

// The archive is gone: its row says how, and it is marked deleted, together.
void MarkRemoved(int id, const std::string& sInfo) {
    TDbTransaction removed(TAppDB::Connection(), TDbTransaction::tkWrite);
    TAppDB::SetBackupArchiveState(id, bsDeleted, sInfo);
    TAppDB::markBackupArchiveDeleted(id);
    removed.Commit();
}

// The row of an old archive that stays in part: what the rotation removed of it and what stays, so that it
// offers no restore; an archive the rotation took nothing of keeps the row it had.
void RecordWhatStays(const TBackupArchiveRecord& archive, const std::vector<std::string>& before,
                     const std::vector<std::string>& after, const std::string& sStayed) {
    std::vector<std::string> removed;
    for (const std::string& name : before)
        if (std::find(after.begin(), after.end(), name) == after.end())
            removed.push_back(name);
    if (removed.empty())
        TAppDB::SetBackupArchiveState(archive.ID, static_cast<TBackupStatus>(archive.Status), archive.Info);
    else
        TAppDB::SetBackupArchiveState(archive.ID, bsFailed,
                                      "The rotation of its slot removed " + ListedNames(removed) + "; " +
                                          sStayed + " stays.");
    WriteSysLogLine("old archive could not be removed, " + sStayed + " stays.");
}

// Removes one archive of the slot; what of it stays, empty when nothing of it is left.
std::string RemoveOldArchive(int id, const TFileIoSeam* pSeam) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
    const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(id);
    // Without file rows it wrote nothing, and a folder outside its tree is not its own to remove.
    if (lines.empty() || !ArchiveFolderIsSafe(archive)) {
        TAppDB::markBackupArchiveDeleted(id);
        WriteSysLogLine("old archive has been removed");
        return {};
    }
    const TArchiveFolder folder(archive.TargetPath);
    const std::vector<std::string> before = OwnEntriesThere(folder, archive, lines);
    TAppDB::SetBackupArchiveState(id, bsDeleted, cBeingRemoved);
    const std::string stayed = RemoveArchiveContents(
        folder, archive, lines,
        [&folder, pSeam](const TBackupArchiveDetailRecord& line, const std::string& sStored) {
            if (!folder.Remove(sStored, pSeam)) {
                WriteSysLogLine("Error: Unable to delete file " + folder.Path() + sStored);
                return false;
            }
            TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
            return true;
        });
    if (!stayed.empty()) {
        RecordWhatStays(archive, before, OwnEntriesThere(folder, archive, lines), stayed);
        return stayed;
    }
    TStepHold::At(TStepHold::cArchiveEmptied);
    // What the archive did not make may stay in the folder, which the new archive takes over.
    MarkRemoved(id, "Removed by the rotation of its slot");
    WriteSysLogLine("old archive has been removed");
    return {};
}

// The archives not marked deleted in the slot's folder itself, oldest first, however their rows spell it: a
// link or a second mount point of the disk names the same folder. A row whose folder cannot be looked at
// lies in no folder that can.
std::vector<int> ArchivesInSlot(const TjobWorker& job) {
    std::vector<int> ids;
    const int vmid = TAppDB::VMIDforVirtualMachineVmx(job.sVmx);
    for (const int id : TAppDB::ArchiveIDsForRotation(vmid, job.ScheduleType, job.sTarget)) {
        const std::optional<std::string> folder = TAppDB::ArchiveTargetPathWithinBound(id);
        if (folder && (*folder == job.sTarget || IsSameFile(*folder, job.sTarget) == TSameFile::sfSame))
            ids.push_back(id);
    }
    return ids;
}

} // namespace

std::string ProcessDeleteBeforeRotate(const TjobWorker& job, const TFileIoSeam* pSeam) {
    WriteSysLogLine("Starting Delete old archive due to rotation.");
    const std::vector<int> ids = ArchivesInSlot(job);
    if (ids.empty()) {
        WriteSysLogLine("old archive not found.");
        return {};
    }
    for (const int id : ids)
        if (std::string stayed = RemoveOldArchive(id, pSeam); !stayed.empty())
            return stayed;
    return {};
}

void RecordCutShortRemoval(int id) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
    const TCutShortRemoval left = FinishCutShortRemoval(TArchiveFolder(archive.TargetPath), archive,
                                                        TAppDB::BackupArchiveDetailsList(id));
    if (left.outcome) {
        MarkRemoved(id, *left.outcome);
        WriteSysLogLine("The removal of archive " + std::to_string(id) + " was cut short; " + *left.outcome);
        return;
    }
    const std::string info = "Its removal was cut short: " + left.sStays + " stays.";
    TAppDB::SetBackupArchiveState(id, bsFailed, info);
    WriteSysLogLine("The removal of archive " + std::to_string(id) + " was cut short. " + info);
}
