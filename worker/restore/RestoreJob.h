#pragma once

#include "copy/HashingCopy.h"
#include "worker/jobrecord/JobWorker.h"

// Turns one archive back into a machine in a new bundle folder inside the folder the user chose:
// shut down (jtRestore) or, from the snapshot files of a hot backup, in its saved running state
// (jtRestoreRunning). Every restored file is tested against its file row; the outcome is "Restored" only
// when at least one file was restored and none failed. pSeam replaces the copy's reads and writes (tests
// only).
void ProcessRestoreJob(const TjobWorker& job, const TFileIoSeam* pSeam = nullptr);
