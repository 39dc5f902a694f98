#pragma once

#include "copy/HashingCopy.h"
#include "types/JobWorker.h"
#include "worker/backup/VmBundleFiles.h"
#include "worker/common/StepResult.h"

#include <string>

// The copying of a backup: one file at a time into the archive folder, each read once with its MD5 digest
// taken of the bytes written, its rows, counters and checks. Every routine fails when a file could not be
// copied; after the first such file the rest of the list is passed over. pSeam replaces the copy's reads
// and writes (tests only).

// Copies sSourceFolder + sFileName into the archive folder, or into its "backupSnapshot/" sub-folder.
TStepResult BackupFile(const TjobWorker& job, const std::string& sSourceFolder, const std::string& sFileName,
                       bool bSnapshot, const TFileIoSeam* pSeam = nullptr);
// Every file of a machine that is shut down.
TStepResult BackupShutdownVM(const TjobWorker& job, const TVMFileList& files,
                             const TFileIoSeam* pSeam = nullptr);
// The configuration files, before the snapshot is taken.
TStepResult BackupConfig(const TjobWorker& job, const TVMFileList& files, const TFileIoSeam* pSeam = nullptr);
// While the snapshot exists: the files that are neither configuration files nor live memory.
TStepResult BackupRunningVM(const TjobWorker& job, const TVMFileList& files,
                            const TFileIoSeam* pSeam = nullptr);
// Makes "backupSnapshot/" afresh and copies the snapshot's files into it.
TStepResult BackupVMSnapshotFiles(const TjobWorker& job, const TVMFileList& snapshotFiles,
                                  const TFileIoSeam* pSeam = nullptr);
