#pragma once

#include "db/BackupArchiveRecord.h"
#include "util/FileIoSeam.h"
#include "worker/jobrecord/JobWorker.h"

#include <string>

// Removes an archive's files, its metadata and its folder, and marks it deleted; pSeam replaces the
// removal of its files (tests only).
void ProcessDeleteJob(const TjobWorker& job, const TFileIoSeam* pSeam = nullptr);
// Records a deletion that was cut short, once the database takes writes, as the folder shows it: when nothing
// the archive made is left, what is left of the folder goes as the deletion removes it and the archive is
// marked deleted with the deletion's outcome; otherwise the job fails with sInfo and an activity row names
// what of the archive stays, as a deletion that failed names it. Throws while the database takes no writes.
void RecordCutShortDeletion(const TjobWorker& job, const TBackupArchiveRecord& archive,
                            const std::string& sInfo);
