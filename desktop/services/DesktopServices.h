#pragma once

// The platform pieces the desktop application sets before its start-up checks: the core's messages shown
// as dialogs, the end of the program through Qt with the database closed first, and the dark appearance
// read from the window palette when the system states no preference. Needs the QApplication.
void InstallDesktopServices();
