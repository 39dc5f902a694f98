#include "desktop/app/ProgramBody.h"

#include "desktop/app/ApplicationStyle.h"
#include "desktop/app/DesktopServices.h"
#include "desktop/forms/LongLivedWindows.h"
#include "desktop/forms/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "gui/ProgramEnd.h"
#include "platform/RunningExecutable.h"
#include "startup/InitialisationChecks.h"

#include <QApplication>

namespace {

constexpr int cStartFailedExitCode = 1;

} // namespace

bool StartProgram(const std::string& sExecutable, int& iExitCode) {
    bool started = false;
    iExitCode = cStartFailedExitCode;
    try {
        started = InitialisationChecks(sExecutable);
    } catch (const TProgramEndRequest& end) {
        iExitCode = end.iExitCode;
    }
    ResetFocusTree();
    if (!started)
        return false;
    SetDefaultApplicationStyle();
    CreateLongLivedWindows();
    frmVMBackupStart->ShowCentred();
    iExitCode = 0;
    return true;
}

int RunProgramBody(const std::string& sExecutable) {
    int exitCode = 0;
    if (!StartProgram(sExecutable, exitCode))
        return exitCode;
    exitCode = QApplication::exec();
    DestroyLongLivedWindows();
    return exitCode;
}

int RunTolvane(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // Windows hide rather than close; the program ends only through StopApplication.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopServices();
    return RunProgramBody(RunningExecutablePath());
}
