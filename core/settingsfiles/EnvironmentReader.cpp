/*
 * Fills the process settings for the background programs. Tool paths always come from the fixed
 * tool table first, and only folder values are then taken from the environment file, or reset to
 * defaults when the file is missing. LogEnvironmentSettings writes one system-log line per setting
 * and hides the file's values when asked.
 */
#include "settingsfiles/EnvironmentReader.h"

#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "platform/SystemRoot.h"
#include "platform/ToolDiscovery.h"
#include "platform/ToolTable.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/EnvironmentSettings.h"
#include "util/FileSystem.h"
#include "vmware/FusionBundle.h"

namespace {

// The application bundle's library folder at its fixed place.
std::string FixedAppLibraryPath() {
    return TSystemRoot::Path("/Applications/Tolvane.app/Contents/Library/");
}

void ApplyDefaults() {
    sHomePath.clear();
    sAppBundlePath.clear();
    sUserAppLogPath.clear();
    // Without a file the bundle path gets the default; a file that lacks the key leaves it empty
    // instead.
    sFusionBundlePath = DefaultFusionBundlePath();
}

} // namespace

void SetFixedToolPaths() {
    sVmrunPath = VmrunPathInBundle(DefaultFusionBundlePath());
    for (const TToolEntry& tool : SystemToolTable())
        *tool.pSetting = FixedToolPath(tool);
}

void ReadEnvironmentSettings() {
    // This runs before the file check, so the tool paths are set on both branches and nothing in
    // the file can change them.
    SetFixedToolPaths();
    // The library folder given on the command line wins: it holds a script that the worker runs.
    if (sAppLibraryPath.empty())
        sAppLibraryPath = FixedAppLibraryPath();
    const std::string sFile = EnvironmentFilePath();
    if (!FileExists(sFile)) {
        WriteSysLogLine(sProgName + ": readEnvironmentSettings: no file found " + sFile);
        WriteSysLogLine(sProgName + ": Falling back to defaults ");
        ApplyDefaults();
        return;
    }
    const TIniFile ini(sFile);
    // Keys absent from the file come back empty; the file's tool paths and library path are not
    // read.
    sHomePath = ini.ReadString("base", "homePath", "");
    sAppBundlePath = ini.ReadString("base", "tolvane.BundleURLPath", "");
    sUserAppLogPath = ini.ReadString("base", "tolvane.UserAppLogPath", "");
    sFusionBundlePath = ini.ReadString("vmware", "fusion.BundleURLPath", "");
}

void LogEnvironmentSettings(TEnvironmentLog eLog) {
    const std::string notLogged = cValueNotLogged;
    const bool withFileValues = eLog == TEnvironmentLog::elWithFileValues;
    // Each line points either at the real global or at notLogged, which outlives the loop; only
    // the two bundle paths are masked.
    const std::pair<const char*, const std::string*> lines[] = {
        {": fusion bundle ", withFileValues ? &sFusionBundlePath : &notLogged},
        {": app bundle ", withFileValues ? &sAppBundlePath : &notLogged},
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
