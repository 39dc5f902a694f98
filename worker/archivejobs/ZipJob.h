#pragma once

#include "types/JobWorker.h"

void ProcessZipJob(const TjobWorker& job);
