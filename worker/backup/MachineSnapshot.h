#pragma once

#include <string>

// The temporary snapshot of a running machine's backup, with its lines in the worker's log and its rows
// in the activity log. Whether the command worked is asked afterwards (CheckVmHasBackupSnapshot).

void TakeSnapshot(const std::string& sVmx);
void RemoveSnapshot(const std::string& sVmx);
