#pragma once

#include <string>

// The activity log that the desktop application lists.
namespace TAppDB {

// Appends a row for the machine of sVmx, stamped with the current local time; no row (one log line) when
// the machine is not in VirtualMachines. eProcess and eStatus are BackupProcess and BackupStatus codes;
// eLevel 0 marks a summary line, 1 a detail line.
void WriteLog(const std::string& sVmx, int eProcess, int eStatus, int eLevel,
              const std::string& sDescription);

} // namespace TAppDB
