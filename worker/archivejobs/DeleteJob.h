#pragma once

#include "util/FileIoSeam.h"
#include "worker/jobrecord/JobWorker.h"

// Removes an archive's files, its metadata and its folder, and marks it deleted; pSeam replaces the
// removal of its files (tests only).
void ProcessDeleteJob(const TjobWorker& job, const TFileIoSeam* pSeam = nullptr);
