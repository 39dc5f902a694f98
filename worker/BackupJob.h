/*
 * Declares the handler ProcessJobs calls for backup and on-demand jobs.
 */
#pragma once

#include "types/JobWorker.h"

void ProcessBackupJob(const TjobWorker& job);
