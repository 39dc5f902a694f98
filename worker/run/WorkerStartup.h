#pragma once

#include <string>
#include <vector>

// The version of the build, written in the log when a job starts and when a start halts.
constexpr const char* cWorkerVersion = TOLVANE_VERSION;

// Start-up steps before the database: program name, command line, fixed folders, environment file, log
// folder. Returns true in every case.
bool WorkerInitialisationChecks(const std::vector<std::string>& args);
// The first-run banner, once after installation.
void firstRun();
// Opens the database and returns only when it is open at the supported version; otherwise logs, pauses
// and ends the program.
void OpenSQLDatabase();
