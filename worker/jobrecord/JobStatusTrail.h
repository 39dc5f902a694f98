#pragma once

#include "db/StatusCodes.h"
#include "util/DateTime.h"
#include "worker/jobrecord/JobWorker.h"

#include <functional>
#include <string>

// The start and the end of every job: the worker's log, the activity log, the archive row, the current
// job and the last backup in the System row, the Jobs row of a scheduled backup and, for backups, the
// notification mail. A mail that fails is logged and never ends the job or the launch.

void UpdateJobStatusStart(const TjobWorker& job);
// The rows of the outcome, the current job cleared with them, are written in one transaction: when the
// database takes no writes the call throws and none of them lands.
void UpdateJobStatusEnds(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo);
// The same for a job that met trouble at the user's database, as far as the database lets it: when it takes
// writes but its content refuses part of the outcome (a table whose numbers ran out, a damaged table), the
// archive's outcome is written and the current job cleared without the rest. While the database takes no
// writes it throws and nothing lands, so the current-job mark stays for the recovery of interrupted jobs.
// What archiveWrite writes to the archive's own rows lands with the archive's outcome, in either case.
void RecordJobEnd(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo,
                  const std::function<void()>& archiveWrite = {});
// The same with the time the job ended, for a caller that wrote it down elsewhere first, and with what
// alsoWrite writes in the outcome's transaction, which lands with the outcome or not at all.
void UpdateJobStatusEnds(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo,
                         TDateTime dtEnd, const std::function<void()>& alsoWrite = {});
void SaveLastJobStatus(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo);
void EmailJobResults(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo);
// The free-space block of the target volume, with its sizes when the volume is itself a mount point.
std::string DiskSpaceBackupTarget(const std::string& sVolume);
// The job type as the word of the worker's log and the activity log ("backup", "restore", ...).
std::string JobWord(TJobType eJobType);
// A scheduled or on-demand backup.
bool IsBackupJob(TJobType eJobType);
