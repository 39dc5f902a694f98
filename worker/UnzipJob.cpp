/*
 * Decompress jobs are only recorded as unavailable; no archive is unpacked.
 */
#include "UnzipJob.h"

#include "JobAbort.h"

void ProcessUnzipJob(const TjobWorker& job) {
    RecordUnavailableJob(job);
}
