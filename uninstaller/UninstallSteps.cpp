#include "uninstaller/UninstallSteps.h"

#include "uninstaller/AskingUser.h"
#include "uninstaller/ServiceControl.h"
#include "uninstaller/UninstallPaths.h"
#include "util/TreeRemoval.h"

#include "log/LogWriter.h"
#include "platform/ServiceDaemon.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"

#include <functional>
#include <optional>
#include <sys/types.h>

namespace {

// Runs the steps one after the other, each announced in the log, and keeps those that fail.
class TSteps {
public:
    void Run(const std::string& sStep, const std::function<TRemovalError()>& action) {
        WriteSysLogLine(sStep);
        Keep(sStep, action());
    }

    void Keep(const std::string& sStep, const std::string& sError) {
        if (sError.empty())
            return;
        WriteSysLogLine(sStep + " failed: " + sError);
        m_failed.push_back({sStep, sError});
    }

    std::vector<TFailedStep> Failed() && { return std::move(m_failed); }

private:
    std::vector<TFailedStep> m_failed;
};

std::string ServiceError(int iStatus, const std::string& sVerb, const std::string& sArgument) {
    const std::string command = ServiceCommandText(sVerb, sArgument);
    if (iStatus == cCannotStartStatus)
        return command + " could not be started";
    return command + " ended with exit code " + std::to_string(iStatus);
}

void RunServiceStep(TSteps& steps, const std::string& sStep, const std::string& sVerb,
                    const std::string& sArgument, bool bServiceExisted) {
    // Without a service manager (a container, another init) no worker runs as a service: there is nothing
    // to stop, and its tool could only fail.
    if (!ServiceManagerRunning()) {
        WriteSysLogLine(sStep + " skipped: no service manager runs on this system");
        return;
    }
    steps.Run(sStep, [&]() -> TRemovalError {
        const int status = runLaunchCtl(sVerb, sArgument);
        // With no service installed the tool's complaint is expected.
        if (status == 0 || !bServiceExisted)
            return {};
        return ServiceError(status, sVerb, sArgument);
    });
}

} // namespace

std::vector<TFailedStep> runUninstall(bool bRemoveAll, bool bServiceExisted) {
    const TAskingUser user = AskingUser();
    const TUninstallPaths paths = UninstallPaths(user.sHome);
    TSteps steps;
    // The worker is stopped before its files go.
    RunServiceStep(steps, "unloadService " + paths.sServiceFile, "unload", paths.sServiceFile,
                   bServiceExisted);
    RunServiceStep(steps, "stopService " + paths.sServiceName, "stop", paths.sServiceName, bServiceExisted);
    for (const std::string* file : {&paths.sServiceFile, &paths.sWorkerProgram, &paths.sRuntimeLibrary})
        if (!file->empty())
            steps.Run("Deleting File " + *file, [file] { return DeleteFileNoFollow(*file); });
    if (DirectoryExists(paths.sAppBundle))
        steps.Run("Deleting bundle " + paths.sAppBundle,
                  [&] { return DeleteTreeNoFollow(paths.sAppBundle); });
    if (!bRemoveAll)
        return std::move(steps).Failed();

    if (DirectoryExists(paths.sWorkerLogFolder))
        steps.Run("Deleting folder " + paths.sWorkerLogFolder,
                  [&] { return DeleteTreeNoFollow(paths.sWorkerLogFolder); });
    steps.Run("Deleting File " + paths.sWorkerOutputLog,
              [&] { return DeleteFileNoFollow(paths.sWorkerOutputLog); });
    // The user's folder goes only when it is the asking user's own.
    if (!paths.sUserFolder.empty() && DirectoryExists(paths.sUserFolder))
        steps.Run("Deleting folder " + paths.sUserFolder,
                  [&] { return DeleteTreeNoFollow(paths.sHome, cUserFolderBelowHome, user.uid); });
    if (DirectoryExists(paths.sUninstallerBundle))
        steps.Run("Deleting Folder " + paths.sUninstallerBundle,
                  [&] { return DeleteTreeNoFollow(paths.sUninstallerBundle); });
    // Empty by now; anything left in it is not ours to delete.
    if (DirectoryExists(paths.sSystemFolder))
        steps.Run("Deleting Folder " + paths.sSystemFolder,
                  [&] { return DeleteEmptyFolder(paths.sSystemFolder); });
    return std::move(steps).Failed();
}

TUninstallOutcome removeServiceDaemon(bool bRemoveAll) {
    TUninstallOutcome outcome;
    const bool existed = ServiceDaemonFileExists();
    outcome.failed = runUninstall(bRemoveAll, existed);
    if (existed && ServiceDaemonFileExists()) {
        WriteSysLogLine("Unable to remove the Worker program. Manual uninstall seems to be required.");
        outcome.bServiceRemains = true;
    }
    return outcome;
}
