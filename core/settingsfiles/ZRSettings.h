#pragma once

#include "types/SharedTypes.h"

#include <string>

// "generalSettings.ini" in the per-user folder: the switch that turns scheduled backups on and off.
struct TGeneralItem {
    std::string configVersion;
    bool backupEnabled = false;
};

struct TZRSettingsData {
    bool FileExists = false;
    std::string Encoding;
    std::string Config; // the file's path when found
    TGeneralItem Main;
    void Clear() { *this = TZRSettingsData(); }
};

namespace TZRSettings {

std::string FilePath();
// A missing file reads as switched off.
TZRSettingsData Read();
// Creates the file with the switch on when it is missing; an existing file is left as it is.
void CreateDefaults();
void changeBackupState(bool bSelected);

} // namespace TZRSettings
