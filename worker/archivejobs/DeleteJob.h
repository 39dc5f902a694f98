#pragma once

#include "types/JobWorker.h"

void ProcessDeleteJob(const TjobWorker& job);
