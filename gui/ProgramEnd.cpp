#include "gui/ProgramEnd.h"

#include "db/AppDB.h"
#include "platform/EndOfProgram.h"

#include <QCoreApplication>
#include <utility>

void InstallQtProgramEnd(std::function<void(int)> observer) {
    SetEndOfProgramHook([observer = std::move(observer)](int iExitCode) {
        if (observer)
            observer(iExitCode);
        TAppDB::disconnectSQLDatabase();
        QCoreApplication::exit(iExitCode);
        throw TProgramEndRequest{iExitCode};
    });
}
