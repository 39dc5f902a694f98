#pragma once

#include "db/BackupStatusRecord.h"

namespace TAppDB {

// The BackupStatus row; ID -1 and a log line when there is none.
TBackupStatusRecord StatusRecordByID(int ID);

} // namespace TAppDB
