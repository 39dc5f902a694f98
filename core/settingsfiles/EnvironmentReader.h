#pragma once

// The environment file "tolvane.ini" that the desktop application leaves in the user's folder, as the
// background programs read it. They run as root, so the user who writes the file never chooses a program
// they start: its folders are taken, its tool paths are not. Every tool comes from the platform's fixed
// place below the system root (vmrun from VMware Fusion's default bundle), and the library folder, which
// holds a script the worker runs, from the command line or else the application's fixed bundle.
void ReadEnvironmentSettings();
// The tool paths alone, as the background programs take them (what ReadEnvironmentSettings sets).
void SetFixedToolPaths();
// Whether the settings lines show the values taken from the environment file. A log that other users may
// read (the uninstaller's, in the shared temporary folder) shows none: the file is the user's, and what it
// holds is nobody else's business.
enum class TEnvironmentLog { elWithFileValues, elWithoutFileValues };
// The text that stands for a value of the file in a log without them.
inline constexpr const char* cValueNotLogged = "(from the user's environment file, not logged)";
void LogEnvironmentSettings(TEnvironmentLog eLog = TEnvironmentLog::elWithFileValues);
