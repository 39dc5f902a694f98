#pragma once

#include "worker/jobrecord/JobWorker.h"

#include <optional>
#include <string>

// Which job a worker cycle runs: the backup requested on the command line first, then the first due row of
// the work queue.

// Whether scheduled backups count as enabled in this cycle ("generalSettings.ini", or BKE with DEBUG).
bool isBackupEnabled();
// The job to run now, or the empty job; the queue row is deleted before the job is handed out. A queue row
// is due when its time lies before now. Whatever the pickup reads about the job is read with its take, so
// that nothing between the take and the job's start can drop it: pRefusal, when given, receives why the job
// may not run for the database's user (StoredUserCheck.h).
TjobWorker CheckIfNewJob(bool bBackupEnabled, TDateTime now = Now(),
                         std::optional<std::string>* pRefusal = nullptr);
