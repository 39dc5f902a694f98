#pragma once

#include "worker/common/JobWorker.h"

void ProcessZipJob(const TjobWorker& job);
