#include "worker/backup/RotationCleanup.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveRemoval.h"

void ProcessDeleteBeforeRotate(const std::string& sTarget) {
    WriteSysLogLine("Starting Delete old archive due to rotation.");
    const int id = TAppDB::findArchiveIDforRotation(sTarget);
    if (id < 1) {
        WriteSysLogLine("old archive not found.");
        return;
    }
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
    const TArchiveFolder folder(archive.TargetPath);
    const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(id);
    if (!lines.empty() && ArchiveFolderIsSafe(archive)) {
        const std::string stayed = RemoveArchiveContents(
            folder, archive, lines,
            [&folder](const TBackupArchiveDetailRecord& line, const std::string& sStored) {
                if (!folder.Remove(sStored)) {
                    WriteSysLogLine("Error: Unable to delete file " + folder.Path() + sStored);
                    return false;
                }
                TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
                return true;
            });
        // Deleted means nothing of it is left: one that stays is taken up again at the next rotation.
        if (!stayed.empty()) {
            WriteSysLogLine("old archive could not be removed, " + stayed + " stays.");
            return;
        }
    }
    TAppDB::markBackupArchiveDeleted(archive.ID);
    WriteSysLogLine("old archive has been removed");
}
