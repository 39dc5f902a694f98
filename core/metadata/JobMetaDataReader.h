#pragma once

#include "db/BackupArchiveRecord.h"
#include "metadata/JobMetaData.h"
#include "types/JobWorker.h"

#include <string>

// "job.metadata" in each archive folder: written at the end of a backup (version 1.2), rewritten with the
// user's notes, read for restores and imports (versions 1.0, 1.1 and 1.2).
namespace TJobMetaDataReader {

void createBackupMetaData(const TjobWorker& job);
void updateBackupMetaData(const TJobMetaData& JobMD);
// File names that are not a plain name or "backupSnapshot/" + a plain name are left out with a log line.
TJobMetaData Read(const std::string& sFileName);
// The same from the file's bytes, read by the caller (sFileName becomes Config).
TJobMetaData ReadFromText(const std::string& sBytes, const std::string& sFileName);
TJobMetaData createEmpty();
// The metadata of the archive; before version 1.1, whether it is a hot backup is told by the archived
// snapshot descriptor (HasVmsdHotBackupRestoreBug).
TJobMetaData WasRunningWhenBackedUp(const TBackupArchiveRecord& BA);

std::string encodeNotes(const std::string& s);
std::string decodeNotes(const std::string& s);

} // namespace TJobMetaDataReader
