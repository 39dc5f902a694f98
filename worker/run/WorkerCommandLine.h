#pragma once

#include <string>
#include <vector>

// Reads the words "DEBUG" and "BKE" and the keys "libpath", "usrapppath" and "backupnow" into the
// process-wide settings.
void WorkerReadCLIParameters(const std::vector<std::string>& args);
