#pragma once

#include <functional>

// How a Qt program ends through StopApplication: after the close steps the program registered, every
// running event loop is told to end, and TProgramEndRequest unwinds the caller up to the event handler's
// guard (or the program body), so nothing after StopApplication runs and no exception crosses Qt.
struct TProgramEndRequest {
    int iExitCode = 0;
};

// Sets the end-of-program hook; the observer (tests) hears the exit code first.
void InstallQtProgramEnd(std::function<void(int iExitCode)> observer = {});
