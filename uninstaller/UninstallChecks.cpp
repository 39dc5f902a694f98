#include "uninstaller/UninstallChecks.h"

#include "settingsfiles/EnvironmentReader.h"
#include "uninstaller/AskingUser.h"
#include "uninstaller/UninstallPaths.h"

#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "util/FileSystem.h"

#include <exception>

namespace {

// The environment file lies in the asking user's folder: it is read with that user's rights, so that a
// link the user put there reaches nothing the user could not read anyway.
void ReadEnvironmentAsUser(uid_t uid) {
    TActingUser::IdentifyAccount(uid);
    try {
        const TUserRights asUser;
        ReadEnvironmentSettings();
    } catch (const std::exception& e) {
        SetFixedToolPaths();
        WriteSysLogLine(sProgName + ": readEnvironmentSettings: " + e.what());
    }
}

} // namespace

TUninstallStart UninstallInitialisationChecks() {
    const TAskingUser user = AskingUser();
    const TUninstallPaths paths = UninstallPaths(user.sHome);
    bDarkMode = false;
    sHomePath = paths.sHome;
    sUserAppSupportPath = paths.sUserFolder;
    sSystemAppSupportPath = paths.sSystemFolder;
    sSystemLogPath = paths.sLogFolder;
    sSystemLogFileName = paths.sLogFileName;
    // Without a home there is no environment file to read; the tools are the platform's either way.
    if (sUserAppSupportPath.empty())
        SetFixedToolPaths();
    else
        ReadEnvironmentAsUser(user.uid);
    // Root is what the kernel says, not the name a tool prints.
    if (EffectiveUserId() != 0)
        return TUninstallStart::usNotRoot;
    WriteSysLogLine("Uninstall utility running as root.");
    WriteSysLogLine("User App Support Path =" + sUserAppSupportPath);
    TUninstallStart result = TUninstallStart::usInstalled;
    if (!DirectoryExists(paths.sSystemFolder)) {
        WriteSysLogLine("Did not find System App Path =" + paths.sSystemFolder);
        result = TUninstallStart::usNotInstalled;
    }
    if (!FileExists(paths.sWorkerProgram)) {
        WriteSysLogLine("Did not find daemon process at = " + paths.sWorkerProgram);
        result = TUninstallStart::usNotInstalled;
    }
    return result;
}
