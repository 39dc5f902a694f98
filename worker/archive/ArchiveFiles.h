#pragma once

#include "db/BackupArchiveRecord.h"
#include "worker/archive/ArchiveFolder.h"

#include <string>

// What an archive holds on its disk, for the rotation of scheduled archives and the delete, compress and
// decompress jobs. Every path comes from the database, so the folder must lie in the archive tree of the
// archive's volume and each stored name must stay inside that folder.

// The name under which a file row's file lies in the archive folder: a ".vmx" row as ".tvx", its
// sub-folder kept. Empty when the row's name is not a plain name or "backupSnapshot/" + a plain name.
std::string StoredFileName(const std::string& sFileName);
// True when the archive's folder lies under "<volume>/Tolvane/Archive/"; logs the refusal otherwise.
bool ArchiveFolderIsSafe(const TBackupArchiveRecord& archive);
// True when every file row has a safe stored name, the archive folder is a folder (or missing altogether)
// and its "backupSnapshot", where a row uses it, a real folder rather than a link; logs the first refusal
// otherwise.
bool ArchiveRowsAreSafe(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines);
// Whether every file row's stored file is in the folder as a regular file with the row's size.
bool EveryFileIsThere(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines);
// A plain name of a file in the archive folder itself, as a zip file's name must be.
bool IsPlainFileName(const std::string& sName);
// The zip file of an archive is a plain name in the archive folder; logs the refusal otherwise.
bool ZipFileNameIsSafe(const std::string& sZipName, int ArchiveID);

// The sub-folder of an archive that holds a running machine's snapshot files.
inline constexpr const char* cSnapshotFolderName = "backupSnapshot";
// Removes the folder "backupSnapshot/" of the archive folder with everything in it; why something stayed,
// empty when nothing is left there.
std::string RemoveSnapshotFolder(const TArchiveFolder& folder);
// The metadata file a backup writes once every file is in its archive, and its older name.
inline constexpr const char* cMetadataFileNames[] = {"job.metadata", "jobmetadata.ini"};

// Removes "job.metadata" and "jobmetadata.ini" of the archive folder; the name of the first that stayed,
// empty when both are gone.
std::string RemoveMetadataFiles(const TArchiveFolder& folder);
