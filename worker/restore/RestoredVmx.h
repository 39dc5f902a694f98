#pragma once

#include <string>

// The two lines a restore changes in the restored machine's configuration file; every other line is
// written back as it was read.

// Appends the restore suffix to the machine's display name.
void restoreChangeVMName(const std::string& sPath, const std::string& sRestoreSuffix);

// Points "checkpoint.vmState" of "<restore folder>/<file name of sJobVmx>" at the saved state file,
// given as its archive name "backupSnapshot/<name>.vmsn".
void RewriteVmxCheckPointFile(const std::string& sRestoreFolder, const std::string& sJobVmx,
                              const std::string& sStateFile);
