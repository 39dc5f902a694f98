/*
 * Restore jobs, running or not, are only recorded as unavailable here.
 */
#include "RestoreJob.h"

#include "JobAbort.h"

void ProcessRestoreJob(const TjobWorker& job) {
    RecordUnavailableJob(job);
}
