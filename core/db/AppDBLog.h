#pragma once

#include "db/StatusCodes.h"

#include <string>

// The activity log that the desktop application lists.
namespace TAppDB {

// Appends a row for the machine of sVmx, stamped with the current local time; no row (one log line) when
// the machine is not in VirtualMachines.
void WriteLog(const std::string& sVmx, TBackupProcess eProcess, TBackupStatus eStatus, TLogLevel eLevel,
              const std::string& sDescription);

} // namespace TAppDB
