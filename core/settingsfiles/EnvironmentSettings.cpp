/*
 * Writes the environment file from the current process settings, then makes the globals match what
 * was written: the bundle and vmrun paths, each tool's path and the application version read from
 * the bundle.
 */
#include "settingsfiles/EnvironmentSettings.h"

#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "platform/AppInfoReader.h"
#include "platform/ToolDiscovery.h"
#include "process/ProcessSettings.h"
#include "vmware/FusionBundle.h"

std::string EnvironmentFilePath() {
    // No separator is added, so sUserAppSupportPath must already end with one.
    return sUserAppSupportPath + "tolvane.ini";
}

void WriteEnvironmentValues(TIniFile& ini, const TEnvironmentValues& values) {
    ini.WriteString("base", "homePath", values.homePath);
    ini.WriteString("base", "tolvane.BundleURLPath", values.appBundlePath);
    ini.WriteString("base", "tolvane.AppLibraryPath", values.appLibraryPath);
    ini.WriteString("base", "tolvane.UserAppLogPath", values.userAppLogPath);
    ini.WriteString("vmware", "fusion.BundleURLPath", values.fusionBundlePath);
    ini.WriteString("vmware", "fusion.vmrun", values.vmrunPath);
    for (const auto& [key, path] : values.toolPaths)
        ini.WriteString("system", key, path);
}

void SaveEnvironmentSettings() {
    SaveEnvironmentSettings(SystemToolTable());
}

void SaveEnvironmentSettings(const std::vector<TToolEntry>& tools) {
    TEnvironmentValues values{.homePath = sHomePath,
                              .appBundlePath = sAppBundlePath,
                              .appLibraryPath = sAppLibraryPath,
                              .userAppLogPath = sUserAppLogPath,
                              .fusionBundlePath = CurrentFusionBundlePath()};
    values.vmrunPath = vmRunCmdPath(values.fusionBundlePath);
    // Tool paths are appended in table order, so toolPaths[i] belongs to tools[i] in the final
    // loop.
    for (const TToolEntry& tool : tools)
        values.toolPaths.emplace_back(tool.sIniKey, ToolCmdPath(tool.sDefault));

    TIniFile ini(EnvironmentFilePath());
    WriteEnvironmentValues(ini, values);
    // A failed write is only logged; the globals below are set either way.
    if (!ini.Save())
        WriteAppLogLine("Error: unable to write the environment file " + EnvironmentFilePath());

    // Cleared first, so an Info.plist that cannot be read leaves no old version behind.
    sAppVersion.clear();
    const TAppInfoData info = TAppInfoReader::Read(sAppBundlePath + "/Contents/Info.plist");
    if (info.bReadSuccess)
        sAppVersion = info.items.BundleVersion;

    sFusionBundlePath = values.fusionBundlePath;
    sVmrunPath = values.vmrunPath;
    for (size_t i = 0; i < tools.size(); ++i)
        *tools[i].pSetting = values.toolPaths[i].second;
}
