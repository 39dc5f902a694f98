/*
 * Declares the handler ProcessJobs calls for jtUnZip jobs.
 */
#pragma once

#include "types/JobWorker.h"

void ProcessUnzipJob(const TjobWorker& job);
