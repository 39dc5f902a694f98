/*
 * Backup and on-demand jobs are not carried out here; each is only recorded as unavailable.
 */
#include "BackupJob.h"

#include "JobAbort.h"

void ProcessBackupJob(const TjobWorker& job) {
    RecordUnavailableJob(job);
}
