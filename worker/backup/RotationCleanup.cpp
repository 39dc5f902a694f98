#include "worker/backup/RotationCleanup.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "worker/common/ArchiveFiles.h"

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
        if (archive.bCompressed) {
            RemoveCompressedArchive(folder, archive, lines);
        } else {
            for (const TBackupArchiveDetailRecord& line : lines) {
                const std::string stored = StoredFileName(line.FileName);
                if (stored.empty()) {
                    WriteSysLogLine("Error: Unable to delete file with the unsafe name " + line.FileName);
                    continue;
                }
                const TEntryKind kind = folder.Kind(stored);
                if (kind == ekMissing || kind == ekFolder)
                    continue;
                if (folder.Remove(stored))
                    TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
                else
                    WriteSysLogLine("Error: Unable to delete file " + folder.Path() + stored);
            }
            RemoveSnapshotFolder(folder);
        }
        RemoveMetadataFiles(folder);
    }
    TAppDB::markBackupArchiveDeleted(archive.ID);
    WriteSysLogLine("old archive has been removed");
}
