#pragma once

#include "worker/jobrecord/JobWorker.h"
#include "worker/jobrecord/StepResult.h"

#include <cstdint>
#include <string>

void ProcessUnzipJob(const TjobWorker& job);
// Extracts one member of the zip sZipName in sFolder (ending in "/") under its stored name.
TStepResult UnZipFile(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName,
                      uint64_t iSize, const std::string& sMember);
