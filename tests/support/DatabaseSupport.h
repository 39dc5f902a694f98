#pragma once

#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

// A connection of its own to a database file, as another program holds one; closed with the object.
using TOtherConnection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
// Empty (holding nullptr) when the file cannot be opened with these flags.
TOtherConnection OpenOtherConnection(const std::string& sPath, int iFlags = SQLITE_OPEN_READWRITE);

// A sandbox with a version-4 database, sUserAppSupportPath pointing at it and the process connected, on
// top of TCoreFixtureState. The desktop application's settings are kept (no program name), so the
// database layer logs to the application log.
class TDatabaseFixtureState {
public:
    TDatabaseFixtureState();
    TCoreFixtureState core;
    TSandbox sandbox;

    // The messages the database layer has logged so far, without the log file's own header lines.
    std::vector<std::string> DbLog() const;
    // The same from the message with this index on: DbLogSince(DbLog().size()) before an action gives
    // what the action logged.
    std::vector<std::string> DbLogSince(size_t index) const;
    // Statement text without values (fixtures only).
    void Exec(const std::string& sSql) const;
    // The activity log takes iRowsLeft more rows, then its numbers run out: the next row is refused as a full
    // disk would refuse it.
    void RunOutOfLogNumbers(int iRowsLeft = 0) const;
    // The first column of the first row as text; empty when there is no row.
    std::string QueryText(const std::string& sSql) const;
    long long QueryInt(const std::string& sSql) const;
    // The activity-log rows in order, each as "process,status,level,description".
    std::vector<std::string> ActivityRows() const;
};

// Hands the sandbox's home (the per-user folder with the database and the settings files, the machines and
// the logs of the user) to the account and lets it pass through the folders above; the sandbox's system
// root stays root's.
void HandHomeTo(const TDatabaseFixtureState& db, const TTestAccount& account);
