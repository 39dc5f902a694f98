#include "settingsfiles/EnvironmentReader.h"

#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "platform/ToolTable.h"
#include "platform/TrustedPath.h"
#include "settings/ProcessSettings.h"
#include "settingsfiles/EnvironmentSettings.h"
#include "util/FileSystem.h"
#include "vmware/FusionBundle.h"

namespace {

// An untrusted path falls back to the platform's default (empty for vmrun, which has none).
std::string TrustedOrDefault(const std::string& sKey, const std::string& sPath, const std::string& sDefault) {
    if (sPath.empty())
        return sPath;
    std::string reason;
    if (IsTrustedProgramPath(sPath, reason))
        return sPath;
    WriteSysLogLine(sProgName + ": readEnvironmentSettings: refusing " + sKey + " " + sPath + " (" + reason +
                    "), using \"" + sDefault + "\"");
    return sDefault;
}

void ApplyDefaults() {
    sHomePath.clear();
    sAppBundlePath.clear();
    sUserAppLogPath.clear();
    sFusionBundlePath = DefaultFusionBundlePath();
    sVmrunPath.clear();
    for (const TToolEntry& tool : SystemToolTable())
        *tool.pSetting = tool.sDefault;
}

} // namespace

void ReadEnvironmentSettings() {
    const std::string sFile = EnvironmentFilePath();
    if (!FileExists(sFile)) {
        WriteSysLogLine(sProgName + ": readEnvironmentSettings: no file found " + sFile);
        WriteSysLogLine(sProgName + ": Falling back to defaults ");
        ApplyDefaults();
        return;
    }
    const TIniFile ini(sFile);
    sHomePath = ini.ReadString("base", "homePath", "");
    sAppBundlePath = ini.ReadString("base", "tolvane.BundleURLPath", "");
    // The library folder given on the command line wins: it holds a script that root runs.
    if (sAppLibraryPath.empty())
        sAppLibraryPath = ini.ReadString("base", "tolvane.AppLibraryPath", "");
    sUserAppLogPath = ini.ReadString("base", "tolvane.UserAppLogPath", "");
    sFusionBundlePath = ini.ReadString("vmware", "fusion.BundleURLPath", "");
    sVmrunPath = TrustedOrDefault("fusion.vmrun", ini.ReadString("vmware", "fusion.vmrun", ""), "");
    for (const TToolEntry& tool : SystemToolTable())
        *tool.pSetting =
            TrustedOrDefault(tool.sIniKey, ini.ReadString("system", tool.sIniKey, ""), tool.sDefault);
}

void LogEnvironmentSettings() {
    const std::pair<const char*, const std::string*> lines[] = {
        {": fusion bundle ", &sFusionBundlePath},
        {": app bundle ", &sAppBundlePath},
        {": User app Support Path ", &sUserAppSupportPath},
        {": vmrun ", &sVmrunPath},
        {": rsync ", &sRsyncPath},
        {": tar ", &sTarPath},
        {": df ", &sDfPath},
        {": mount ", &sMountPath},
        {": chmod ", &sChmodPath},
        {": chown ", &sChownPath},
        {": id ", &sIdPath},
        {": md5 ", &sMd5Path},
        {": launchctl ", &sLaunchCtlPath},
        {": cp ", &sCpPath}};
    for (const auto& [label, value] : lines)
        WriteSysLogLine(sProgName + label + *value);
}
