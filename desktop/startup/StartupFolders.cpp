/*
 * Works out the application's folders from the executable's path and the home folder, creates the
 * ones it needs, and only then stores them in the process-wide path settings.
 * initialiseBundlePaths must run first, since createApplicationPaths builds its folder names from
 * the sAppName it sets.
 */
#include "desktop/startup/StartupFolders.h"

#include "log/LogWriter.h"
#include "platform/Notifier.h"
#include "platform/SystemRoot.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

namespace {

bool MakeFolder(const std::string& sFolder) {
    if (CreateIfNotExistsPath(sFolder))
        return true;
    TNotifier::Show(TNoticeKind::nkError, "Folder " + sFolder + " does not exist.");
    return false;
}

bool ProgrammingError(const std::string& sWhat) {
    TNotifier::Show(TNoticeKind::nkError, "Programming error. " + sWhat + " is empty.");
    return false;
}

} // namespace

bool initialiseBundlePaths(const std::string& sExecutable) {
    const std::string folder = ExtractFilePath(sExecutable);
    std::string bundle = folder;
    // With the folder ending in "/Contents/MacOS/", removing that text leaves the bundle path. For
    // example, "/Applications/App.app/Contents/MacOS/" gives "/Applications/App.app".
    ReplaceAll(bundle, "/Contents/MacOS/", "");
    const std::string library = bundle + "/Contents/Library/";
    const std::string resources = bundle + "/Contents/Resources/";
    if (!MakeFolder(library) || !MakeFolder(resources + "Help/"))
        return false;
    // The globals are set only after both folders exist, so a failure leaves them as they were.
    sAppBundlePath = bundle;
    sAppLibraryPath = library;
    sAppResourcesPath = resources;
    sAppName = ExtractFileName(sExecutable);
    return true;
}

bool createApplicationPaths() {
    if (Trim(sAppName).empty())
        return ProgrammingError("Application name");
    if (Trim(sHomePath).empty())
        return ProgrammingError("Home Path");
    // For sHomePath "/Users/a" and sAppName "App", this is "/Users/a/Library/Application
    // Support/App/".
    const std::string support = sHomePath + "/Library/Application Support/" + sAppName + "/";
    const std::string logs = sHomePath + "/Library/Logs/" + sAppName + "/";
    if (!MakeFolder(support) || !MakeFolder(logs))
        return false;
    sSystemAppSupportPath = TSystemRoot::Path("/Library/Application Support/" + sAppName + "/");
    sUserAppSupportPath = support;
    sUserAppLogPath = logs;
    return true;
}
