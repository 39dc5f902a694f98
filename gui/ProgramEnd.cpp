/*
 * Installs an end-of-program hook that tells the observer first, then asks the Qt event loops to
 * exit, then throws TProgramEndRequest so nothing after the call runs.
 */
#include "gui/ProgramEnd.h"

#include "platform/EndOfProgram.h"

#include <QCoreApplication>
#include <utility>

void InstallQtProgramEnd(std::function<void(int)> observer) {
    SetEndOfProgramHook([observer = std::move(observer)](int iExitCode) {
        if (observer)
            observer(iExitCode);
        QCoreApplication::exit(iExitCode);
        throw TProgramEndRequest{iExitCode};
    });
}
