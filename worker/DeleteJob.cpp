/*
 * Delete jobs are only recorded as unavailable; nothing is deleted here.
 */
#include "DeleteJob.h"

#include "JobAbort.h"

void ProcessDeleteJob(const TjobWorker& job) {
    RecordUnavailableJob(job);
}
