/*
 * Checks the archive paths read from the database before the archive jobs touch any file, and
 * removes an archive folder's snapshot sub-folder and metadata files. Each check logs its refusal
 * and returns false, and the log says the archive is left as it is. StoredFileName is the single
 * mapping from a row's name to its on-disk name, shared by the safety check and the presence
 * check.
 */
#include "worker/archive/ArchiveFiles.h"

#include "archive/ArchivePaths.h"
#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

// Unsafe names are rejected first, so an empty result always means refusal. Only the last
// component's extension is compared, ignoring case: "backupSnapshot/VM.VMX" keeps its folder and
// gets the database's short .tvx name, while "disk.vmdk" comes back unchanged.
std::string StoredFileName(const std::string& sFileName) {
    if (!IsSafeStoredFileName(sFileName))
        return {};
    const std::string name = ExtractFileName(sFileName);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || LowerCase(name.substr(dot)) != ".vmx")
        return sFileName;
    return ExtractFilePath(sFileName) + TAppDB::ShortTvxFromVmx(sFileName);
}

bool ArchiveFolderIsSafe(const TBackupArchiveRecord& archive) {
    if (IsArchiveFolderInTree(archive.TargetPath, archive.Volume))
        return true;
    WriteSysLogLine("Error: the archive folder " + archive.TargetPath + " of archive " +
                    std::to_string(archive.ID) + " does not lie under " + ArchiveTreeRoot(archive.Volume) +
                    ", the archive is left as it is.");
    return false;
}

bool ArchiveRowsAreSafe(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines) {
    // A missing archive folder is accepted; only an entry that exists but is not a folder is
    // refused.
    if (!folder.IsOpen() && !folder.IsMissing()) {
        WriteSysLogLine("Error: " + folder.Path() + " is not a folder, the archive is left as it is.");
        return false;
    }
    bool usesSnapshotFolder = false;
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        // The first unsafe row refuses the whole archive; the logged name has its line breaks
        // stripped so one row stays one log line.
        if (stored.empty()) {
            WriteSysLogLine("Error: the file name \"" + StripLineBreaks(line.FileName) + "\" of archive " +
                            std::to_string(line.BackupArchiveID) +
                            " is not a plain name, the archive is left as it is.");
            return false;
        }
        // A stored name with a slash lies in the snapshot sub-folder, so that entry must be
        // checked below.
        usesSnapshotFolder = usesSnapshotFolder || stored.find('/') != std::string::npos;
    }
    const TEntryKind snapshots = folder.Kind(cSnapshotFolderName);
    // The snapshot entry matters only when some row uses it; then a missing entry or a real folder
    // passes, and anything else is refused.
    if (!usesSnapshotFolder || snapshots == ekMissing || snapshots == ekFolder)
        return true;
    WriteSysLogLine("Error: " + folder.Path() + cSnapshotFolderName +
                    " is not a folder, the archive is left as it is.");
    return false;
}

bool EveryFileIsThere(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines) {
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        // A row passes only when its file is a regular file of exactly the recorded size; the
        // first mismatch ends the scan, and an empty list passes.
        if (stored.empty() || folder.Kind(stored) != ekRegularFile || folder.Size(stored) != line.FileSize)
            return false;
    }
    return true;
}

bool IsPlainFileName(const std::string& sName) {
    return IsSafeStoredFileName(sName) && sName.find('/') == std::string::npos;
}

bool ZipFileNameIsSafe(const std::string& sZipName, int ArchiveID) {
    if (IsPlainFileName(sZipName))
        return true;
    WriteSysLogLine("Error: the zip file name \"" + StripLineBreaks(sZipName) + "\" of archive " +
                    std::to_string(ArchiveID) + " is not a plain file name, the archive is left as it is.");
    return false;
}

std::string RemoveSnapshotFolder(const TArchiveFolder& folder) {
    // A link in its place is removed as a link: nothing outside the archive folder is touched.
    const std::string stayed = folder.RemoveTree(cSnapshotFolderName);
    if (!stayed.empty())
        WriteSysLogLine("Error: Unable to delete folder " + stayed);
    return stayed;
}

std::string RemoveMetadataFiles(const TArchiveFolder& folder) {
    for (const char* name : cMetadataFileNames) {
        // Missing files are skipped; the first file that cannot be removed stops the loop, so
        // later names are not tried.
        if (folder.Kind(name) != ekMissing && !folder.Remove(name)) {
            WriteSysLogLine("Error: Unable to delete metadata file " + folder.Path() + name);
            return name;
        }
    }
    return {};
}
