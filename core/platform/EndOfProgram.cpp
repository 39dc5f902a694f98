#include "platform/EndOfProgram.h"

#include "db/AppDB.h"

#include <cstdlib>

namespace {

TEndHook& Hook() {
    static TEndHook hook;
    return hook;
}

} // namespace

void SetEndOfProgramHook(TEndHook hook) {
    Hook() = std::move(hook);
}

void EndProgram(int iExitCode) {
    if (Hook())
        Hook()(iExitCode);
    std::exit(iExitCode);
}

void StopApplication(int iExitCode) {
    TAppDB::disconnectSQLDatabase();
    EndProgram(iExitCode);
}
