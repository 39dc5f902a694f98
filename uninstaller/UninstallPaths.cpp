#include "uninstaller/UninstallPaths.h"

#include "platform/ServiceDaemon.h"
#include "platform/SystemRoot.h"

namespace {

// The worker as built links its libraries from the system, so the installation places none beside it;
// a platform whose installation does gives its file name here.
constexpr const char* cWorkerRuntimeLibrary = "";

} // namespace

TUninstallPaths UninstallPaths(const std::string& sHome) {
    TUninstallPaths paths;
    paths.sServiceFile = ServiceDaemonFilePath();
    paths.sServiceName = ServiceDaemonName();
    paths.sSystemFolder = TSystemRoot::Path("/Library/Application Support/Tolvane");
    paths.sWorkerProgram = paths.sSystemFolder + "/tolvaneWorker";
    if (*cWorkerRuntimeLibrary)
        paths.sRuntimeLibrary = paths.sSystemFolder + "/" + cWorkerRuntimeLibrary;
    paths.sUninstallerBundle = paths.sSystemFolder + "/TolvaneUninstall.app";
    paths.sAppBundle = TSystemRoot::Path("/Applications/Tolvane.app");
    paths.sWorkerLogFolder = TSystemRoot::Path("/Library/Logs/Tolvane");
    paths.sWorkerOutputLog = TSystemRoot::Path("/tmp/tolvaneWorker Services.log");
    paths.sLogFolder = TSystemRoot::Path("/tmp/");
    paths.sLogFileName = "TolvaneUninstall.log";
    paths.sHome = sHome;
    if (!sHome.empty())
        paths.sUserFolder = sHome + "/" + cUserFolderBelowHome + "/";
    return paths;
}
