#pragma once

#include <string>

// The job type as windows, log lines, mails and metadata files name it ("Backup", "Restore", ...); empty
// for a number that is no job type.
std::string JobTypeToString(int iJobType);
