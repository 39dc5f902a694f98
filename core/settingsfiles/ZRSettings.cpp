/*
 * Reads and writes the per-user "generalSettings.ini", whose section "General" holds a config
 * version and the backup switch. Read and CreateDefaults work on the whole file, while
 * changeBackupState edits one key in place and handles a file it cannot recognise. When it gets no
 * version "1.0", it either only logs or deletes the file and tells the user, depending on whether
 * sProgName is set.
 */
#include "settingsfiles/ZRSettings.h"

#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "platform/Notifier.h"
#include "process/ProcessSettings.h"
#include "util/BooleanText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <cstdio>

namespace TZRSettings {

namespace {

const char* const cSection = "General";

} // namespace

std::string FilePath() {
    return sUserAppSupportPath + "generalSettings.ini";
}

TZRSettingsData Read() {
    TZRSettingsData data;
    const TIniFile ini(FilePath());
    // A file that cannot be loaded yields the default data: FileExists false and backupEnabled
    // false.
    if (!ini.Loaded())
        return data;
    data.FileExists = true;
    data.Config = FilePath();
    data.Main.configVersion = ini.ReadString(cSection, "config.version", "1.0");
    // A missing key falls back to "false" before StringToBoolean matches it against
    // cFileTrueWords.
    data.Main.backupEnabled =
        StringToBoolean(ini.ReadString(cSection, "Backup.Enabled", "false"), cFileTrueWords);
    return data;
}

void CreateDefaults() {
    if (FileExists(FilePath()))
        return;
    TIniFile ini;
    ini.WriteString(cSection, "config.version", "1.0");
    ini.WriteString(cSection, "Backup.Enabled", "true");
    ini.SaveAs(FilePath());
}

void changeBackupState(bool bSelected) {
    TIniFile ini(FilePath());
    // Only a file whose version reads exactly "1.0" is changed; a missing key reads as empty and
    // falls through.
    if (ini.ReadString(cSection, "config.version", "") == "1.0") {
        ini.WriteString(cSection, "backup.Enabled", BooleanToString(bSelected));
        ini.Save();
        return;
    }
    // With sProgName set, the failure is only logged and the file stays.
    if (!sProgName.empty()) {
        WriteSysLogLine("Error: was not able to parse the generalSettings.ini file ");
        return;
    }
    // Once the file is removed, FileExists fails, so a later CreateDefaults writes the defaults
    // again.
    std::remove(FilePath().c_str());
    TNotifier::Show(
        TNoticeKind::nkError,
        "Error: There was a problem reading the general settings file while trying to make a change.\n"
        "Your last change in settings is most likely ignored.\n"
        "Please restart the application and try again.");
}

} // namespace TZRSettings
