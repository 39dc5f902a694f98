#pragma once

#include "db/BackupArchiveRecord.h"
#include "worker/archive/ArchiveFolder.h"

#include <functional>
#include <string>

// The removal of an archive from its folder, for the delete job and the rotation of scheduled archives.

// Removes the stored file of one file row, which lies in the archive folder; false when it stays.
using TStoredFileRemoval =
    std::function<bool(const TBackupArchiveDetailRecord& line, const std::string& sStored)>;

// Removes everything the archive's own jobs made in its folder, in whichever form the archive is there
// (plain, zipped or both): what jobs cut short left, the zip the row names (every file row is marked deleted
// once a compressed archive's zip is gone), the stored file of each file row that is there (through
// removeFile), the snapshot folder and the metadata files. What the archive did not make stays. The first of
// its own that stayed ends the removal, but for the snapshot folder, which goes all the same: its name (a
// file row's as the row gives it), logged; empty when nothing of the archive is left. The folder must have
// been checked to lie in its archive tree (ArchiveFiles.h); a file row whose name is no plain name is passed
// over with a log line, as it cannot name a file of the archive.
std::string RemoveArchiveContents(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                  const TBackupArchiveDetailList& lines,
                                  const TStoredFileRemoval& removeFile);
