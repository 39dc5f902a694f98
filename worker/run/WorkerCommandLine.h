#pragma once

#include <string>
#include <vector>

// The worker's own settings from its command line: the machine that "backupnow" names for a backup at
// once (cleared once it is taken), and whether "BKE" runs scheduled backups in a debug launch whatever
// the switch says.
inline bool bDebugBackupEnabled = false;
inline std::string sBackupNowVmx;

// Reads the words "DEBUG" and "BKE" and the keys "libpath", "usrapppath" and "backupnow" into the
// process-wide settings and the worker's own.
void WorkerReadCLIParameters(const std::vector<std::string>& args);
