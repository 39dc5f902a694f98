#pragma once

#include "db/BackupArchiveRecord.h"
#include "worker/archive/ArchiveFolder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The archive's own entries that are in its folder, in the order of their removal: the zip the row names
// when it is the archive's own (ArchiveLeftovers.h), each file row's stored file (by the row's name), the
// snapshot folder and the metadata files. An entry that cannot be looked at counts as there. Nothing is
// changed.
std::vector<std::string> OwnEntriesThere(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                         const TBackupArchiveDetailList& lines);
// The outcome of a removal that left nothing of the archive in its folder: the folder goes when it is empty
// ("Deleted"), or it keeps only what the archive did not make, and the outcome names that. Nothing when the
// folder stays for another reason (logged).
std::optional<std::string> EmptiedFolderOutcome(const TArchiveFolder& folder);
// Names joined by ", " for an outcome or a row's information: at most a few, and a count of the rest.
std::string ListedNames(const std::vector<std::string>& names);
// What a removal of the archive that was cut short left in its folder. When nothing the archive or its jobs
// made is left, what is left of the folder goes as EmptiedFolderOutcome removes it, and outcome is the
// removal's; otherwise sStays names the first entry of the archive that stays, or the folder itself when it
// cannot be looked at safely or stays for another reason.
struct TCutShortRemoval {
    std::optional<std::string> outcome;
    std::string sStays;
};
TCutShortRemoval FinishCutShortRemoval(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                       const TBackupArchiveDetailList& lines);
