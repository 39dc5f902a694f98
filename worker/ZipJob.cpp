/*
 * Compress jobs are only recorded as unavailable; no zip file is written.
 */
#include "ZipJob.h"

#include "JobAbort.h"

void ProcessZipJob(const TjobWorker& job) {
    RecordUnavailableJob(job);
}
