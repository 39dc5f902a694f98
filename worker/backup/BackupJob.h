#pragma once

#include "copy/HashingCopy.h"
#include "worker/jobrecord/JobWorker.h"

// One backup of one machine, scheduled or on demand, into a new archive folder on its target: a machine
// that is shut down is copied directly, a running one from a temporary snapshot. Every ending is recorded
// with its reason. An exception that escapes the job first removes the snapshot this job took and records
// the job as aborted, then leaves as EJobAborted. pSeam replaces the copy's reads and writes and the
// removals of the rotated archive's files, and iFilesAtOnce fixes how many files copy at once instead of
// choosing from the cores and the target (tests only).
void ProcessBackupJob(const TjobWorker& job, const TFileIoSeam* pSeam = nullptr, int iFilesAtOnce = 0);
