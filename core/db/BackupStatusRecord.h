#pragma once

#include <string>

// One BackupStatus row; ID -1 when the row was not found.
struct TBackupStatusRecord {
    int ID = -1;
    std::string Description;
};
