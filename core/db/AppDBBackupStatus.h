#pragma once

#include "db/BackupStatusRecord.h"

#include <string>
#include <vector>

namespace TAppDB {

// The BackupStatus row; ID -1 and a log line when there is none.
TBackupStatusRecord StatusRecordByID(int ID);
// Every status's description, in the order of their identifiers.
std::vector<std::string> StatusDescriptions();

} // namespace TAppDB
