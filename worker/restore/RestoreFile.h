#pragma once

#include "copy/HashingCopy.h"
#include "db/BackupArchiveRecord.h"
#include "worker/archive/ArchiveFolder.h"
#include "worker/jobrecord/JobWorker.h"
#include "worker/jobrecord/StepResult.h"
#include "worker/restore/RestoreFolder.h"

// Copies one archived file back into the restore folder and tests the copy against its file row: it must
// exist, have the recorded size, and both the archived file as it is read and the copy as it is read back
// behind the writer must have the recorded MD5 digest; a row without a digest (its copy never ended) fails
// as not verified. A ".vmx" row is read from its ".tvx" file and gets the restore suffix in its display
// name; a "backupSnapshot/" row lands at the top of the restore folder. The archived file is read and the
// copy written and read back through the two folders' descriptors, never through a link. Every outcome is
// written to the activity log. pSeam replaces the copy's reads and writes (tests only).
TStepResult RestoreFile(const TjobWorker& job, const TArchiveFolder& archive, const TRestoreFolder& folder,
                        const TBackupArchiveDetailRecord& row, const TFileIoSeam* pSeam = nullptr);
