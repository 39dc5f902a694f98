/*
 * Declares ProcessZipJob, the entry that runs one archive's compress job.
 */
#pragma once

#include "worker/jobrecord/JobWorker.h"

void ProcessZipJob(const TjobWorker& job);
