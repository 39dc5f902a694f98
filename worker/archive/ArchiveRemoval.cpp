#include "worker/archive/ArchiveRemoval.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveLeftovers.h"

namespace {

// The zip the row names, compressed or not; a compressed archive's file rows are marked deleted once it is
// gone. The zip's name when it stayed.
std::string RemoveZip(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                      const TBackupArchiveDetailList& lines) {
    if (archive.ZipFileName.empty())
        return {};
    if (!ZipFileNameIsSafe(archive.ZipFileName, archive.ID))
        return archive.ZipFileName;
    const bool present = folder.Kind(archive.ZipFileName) != ekMissing;
    if (!RemoveNamedZip(folder, archive))
        return archive.ZipFileName;
    if (present && archive.bCompressed)
        for (const TBackupArchiveDetailRecord& line : lines)
            TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
    return {};
}

std::string RemoveStoredFiles(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines,
                              const TStoredFileRemoval& removeFile) {
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        // A name that is no plain name cannot be one of the archive's files.
        if (stored.empty()) {
            WriteSysLogLine("Error: Unable to delete file with the unsafe name " +
                            StripLineBreaks(line.FileName));
            continue;
        }
        const TEntryKind kind = folder.Kind(stored);
        if (kind == ekMissing || kind == ekFolder)
            continue;
        if (!removeFile(line, stored))
            return line.FileName;
    }
    return {};
}

} // namespace

std::string RemoveArchiveContents(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                  const TBackupArchiveDetailList& lines,
                                  const TStoredFileRemoval& removeFile) {
    std::string stayed = RemoveWorkLeftovers(folder, lines);
    if (stayed.empty())
        stayed = RemoveZip(folder, archive, lines);
    if (stayed.empty())
        stayed = RemoveStoredFiles(folder, lines, removeFile);
    const std::string snapshots = RemoveSnapshotFolder(folder);
    if (stayed.empty() && !snapshots.empty())
        stayed = cSnapshotFolderName;
    if (stayed.empty())
        stayed = RemoveMetadataFiles(folder);
    return stayed;
}
