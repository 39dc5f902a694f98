#pragma once

#include "db/BackupArchiveRecord.h"
#include "metadata/JobMetaData.h"
#include "types/SharedTypes.h"
#include "util/DateTime.h"
#include "util/FileIoSeam.h"

#include <string>

// "job.metadata" in each archive folder: written at the end of a backup (version 1.2), rewritten with the
// user's notes, read for restores and imports (versions 1.0, 1.1 and 1.2).
namespace TJobMetaDataReader {

// A backup whose copy is whole, as its "job.metadata" describes it.
struct TFinishedBackup {
    int ArchiveID = 0;          // its file rows are the files listed
    std::string sArchiveFolder; // where the file is written
    std::string sVmx;
    TJobType JobType = jtUndefined;
    bool bHotBackup = false;
    TDateTime dtStart;
    const TFileIoSeam* pSeam = nullptr; // replaces the file's writes (tests only)
};

// Why the file could not be written (the archive has no file rows, or the write failed); empty when it was.
// A file that could not be written leaves no part of it behind.
[[nodiscard]] std::string createBackupMetaData(const TFinishedBackup& backup);
// Notes whose line would pass cMaxJobLineBytes are written cut to it.
void updateBackupMetaData(const TJobMetaData& JobMD);
// The [Job] values come from the first [Job] section (letter case aside; one met again is passed over,
// unlike TIniFile), a line past cMaxJobLineBytes cut to it. File names that are not a plain name or
// "backupSnapshot/" + a plain name are left out with a log line. A file whose [Job] section keeps more than
// cMaxJobSectionBytes, that lists more than cMaxJobMetaDataEntries entries, or whose entries listed again
// would hold more text than the file, counts as damaged (with a log line) and reads as missing: so reading
// costs at most a few times the file's size.
TJobMetaData Read(const std::string& sFileName);
// The same from the file's bytes, read by the caller (sFileName becomes Config).
TJobMetaData ReadFromText(const std::string& sBytes, const std::string& sFileName);
// The [Job] values alone, no files (Files empty, TotalSize 0), as Read finds them (a section past its
// bounds: damaged, missing): the file is read in blocks up to that section's end, so the cost is at most
// that section's bound whatever the file holds.
TJobMetaData ReadJobValues(const std::string& sFileName);
TJobMetaData createEmpty();
// The [Job] values of the archive's metadata (ReadJobValues: no files); before version 1.1, whether it
// is a hot backup is told by the archived snapshot descriptor (HasVmsdHotBackupRestoreBug).
TJobMetaData WasRunningWhenBackedUp(const TBackupArchiveRecord& BA);

std::string encodeNotes(const std::string& s);
std::string decodeNotes(const std::string& s);

} // namespace TJobMetaDataReader
