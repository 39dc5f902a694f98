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
// Opens the database and returns only when it is open; a database that is missing or not the user's own
// is logged, and the program pauses and ends. True when its version was found the supported one, false when
// its schema is refused or another program holds its lock, so that its version cannot be read yet
// (VerifyDatabaseVersion in a later cycle).
bool OpenSQLDatabase();
// Returns when the file at the database's path belongs to the owner of its folder, or is not there (its
// open then fails); otherwise logs, pauses and ends the program.
void RequireUsersDatabase();
// Returns when the open database is at the supported version; otherwise logs, pauses and ends the program.
// Throws the database's errors, a refused schema among them.
void VerifyDatabaseVersion();
