#pragma once

#include "copy/HashingCopy.h"
#include "worker/backup/VmBundleFiles.h"
#include "worker/jobrecord/JobWorker.h"
#include "worker/jobrecord/StepResult.h"

#include <string>

// The copying of a backup into the archive folder: each file read once with its MD5 digest taken of the
// bytes written, its rows, counters and checks. Several files may copy at once; what they leave is
// recorded file by file in list order all the same: a file's row and line number before its copy, its
// digest, counters and log lines after it, the processing file the first one still copying. Every routine
// fails when a file could not be copied: no file after it is started, those already copying finish and
// are recorded.

struct TCopySetup {
    const TFileIoSeam* pSeam = nullptr; // replaces the copies' reads and writes (tests only)
    int iFilesAtOnce = 0;               // 0: chosen from the cores and the target
};

// Every file of a machine that is shut down.
TStepResult BackupShutdownVM(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup = {});
// The configuration files, before the snapshot is taken.
TStepResult BackupConfig(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup = {});
// While the snapshot exists: the files that are neither configuration files nor live memory.
TStepResult BackupRunningVM(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup = {});
// Makes "backupSnapshot/" afresh and copies the snapshot's files into it.
TStepResult BackupVMSnapshotFiles(const TjobWorker& job, const TVMFileList& snapshotFiles,
                                  const TCopySetup& setup = {});
