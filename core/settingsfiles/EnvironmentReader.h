#pragma once

// The environment file "tolvane.ini" that the desktop application leaves in the user's folder: folders and
// tool paths for the background programs. A tool path that is not safe for root to run is replaced by the
// platform's default with a log line.
void ReadEnvironmentSettings();
void LogEnvironmentSettings();
