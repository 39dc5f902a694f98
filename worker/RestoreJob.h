/*
 * Declares the handler ProcessJobs calls for restore and running-restore jobs.
 */
#pragma once

#include "types/JobWorker.h"

void ProcessRestoreJob(const TjobWorker& job);
