#pragma once

#include <cstdint>
#include <string>

// Texts shown in windows, log lines, mails and metadata files.
std::string humanReadableFileSize(uint64_t iBytes);
// A size in whole kilobytes as kB, MB, GB or TB, the form both file and disk sizes are shown in.
std::string humanReadableKiloBytes(uint64_t iKiloBytes);
std::string DurationSecondsToString(int iSeconds);
