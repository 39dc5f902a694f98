#pragma once

#include "types/SharedTypes.h"

#include <cstdint>
#include <string>

// Texts shown in windows, log lines, mails and metadata files.
std::string JobTypeToString(int iJobType);
std::string humanReadableFileSize(uint64_t iBytes);
std::string DurationSecondsToString(int iSeconds);
