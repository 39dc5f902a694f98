#pragma once

#include "worker/jobrecord/JobWorker.h"

// Which job a worker cycle runs: the backup requested on the command line first, then the first due row of
// the work queue.

// Whether scheduled backups count as enabled in this cycle ("generalSettings.ini", or BKE with DEBUG).
bool isBackupEnabled();
// The job to run now, or the empty job; the queue row is deleted before the job is handed out. A queue row
// is due when its time lies before now.
TjobWorker CheckIfNewJob(bool bBackupEnabled, TDateTime now = Now());
