#pragma once

#include <string>

// The program Tolvane: the start-up checks first; when they fail no window is created and the result is
// non-zero. Otherwise the default style, the nine long-lived windows, the main window centred and shown,
// and the event loop until StopApplication ends it; the result is its exit code. Needs the QApplication
// and the desktop services; sExecutable is the program's path inside its bundle.
int RunProgramBody(const std::string& sExecutable);

// The whole program as main() runs it.
int RunTolvane(int argc, char** argv);
