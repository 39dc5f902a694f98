/*
 * Runs the desktop program in three layers. RunTolvane creates the QApplication and installs the
 * services. RunProgramBody starts the program and runs the event loop. StartProgram does the
 * start-up checks and builds the windows. The exit code is 1 for a failed start unless a
 * program-end request supplies its own, and otherwise it is the event loop's value.
 */
#include "desktop/app/ProgramBody.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/services/DesktopServices.h"
#include "desktop/startup/InitialisationChecks.h"
#include "desktop/widgets/ApplicationStyle.h"
#include "gui/ProgramEnd.h"
#include "platform/RunningExecutable.h"

#include <QApplication>

namespace {

constexpr int cStartFailedExitCode = 1;

} // namespace

bool StartProgram(const std::string& sExecutable, int& iExitCode) {
    bool started = false;
    // Preset so that checks returning false leave exit code 1. A TProgramEndRequest replaces it
    // with its own code; other exceptions propagate.
    iExitCode = cStartFailedExitCode;
    try {
        started = InitialisationChecks(sExecutable);
    } catch (const TProgramEndRequest& end) {
        iExitCode = end.iExitCode;
    }
    // Runs whatever the checks gave, including a program-end request, and before any window
    // exists.
    ResetFocusTree();
    if (!started)
        return false;
    SetDefaultApplicationStyle();
    CreateLongLivedWindows();
    frmVMBackupStart->ShowCentred();
    iExitCode = 0;
    return true;
}

int RunProgramBody(const std::string& sExecutable, const std::function<void()>& afterStart) {
    int exitCode = 0;
    if (!StartProgram(sExecutable, exitCode))
        return exitCode;
    if (afterStart)
        afterStart();
    // Returns once the program is stopped. The windows are freed only after this, so none is
    // deleted while the loop still delivers events to it.
    exitCode = QApplication::exec();
    DestroyLongLivedWindows();
    return exitCode;
}

int RunTolvane(int argc, char** argv) {
    return RunTolvane(argc, argv, RunningExecutablePath(), {});
}

int RunTolvane(int argc, char** argv, const std::string& sExecutable,
               const std::function<void()>& afterStart) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // Windows hide rather than close; the program ends only through StopApplication.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopServices();
    return RunProgramBody(sExecutable, afterStart);
}
