#pragma once

#include <functional>

// Ending the program goes through one hook that each program (and each test) sets. The hook must not
// return; if it does, the process exits all the same, so nothing after StopApplication runs.
using TEndHook = std::function<void(int iExitCode)>;

void SetEndOfProgramHook(TEndHook hook);

// Closes the database connection, then ends the program through the hook.
[[noreturn]] void StopApplication(int iExitCode = 0);

// Ends the program through the hook without touching the database (for a connection already closed).
[[noreturn]] void EndProgram(int iExitCode);
