#pragma once

#include "worker/common/JobWorker.h"

void ProcessDeleteJob(const TjobWorker& job);
