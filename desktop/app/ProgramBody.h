#pragma once

#include <functional>
#include <string>

// The program Tolvane. Needs the QApplication and the desktop services; sExecutable is the program's
// path inside its bundle, from which the start-up checks derive the bundle's folders.

// The start: the start-up checks; then, whatever they gave, the navigation history emptied. When they
// failed, no window is created and the result is false with the exit code in iExitCode. Otherwise the
// default style, the nine long-lived windows, and the main window centred and shown.
bool StartProgram(const std::string& sExecutable, int& iExitCode);

// The start, then the event loop until StopApplication ends it; the result is the exit code. afterStart,
// when given, runs once the windows exist and before the event loop.
int RunProgramBody(const std::string& sExecutable, const std::function<void()>& afterStart = {});

// The whole program as main() runs it.
int RunTolvane(int argc, char** argv);
// The same for a program outside the bundle (the demo's desktop): sExecutable is the bundle's program.
int RunTolvane(int argc, char** argv, const std::string& sExecutable,
               const std::function<void()>& afterStart);
