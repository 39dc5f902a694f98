#pragma once

#include <memory>
#include <string>

// What keeps a user's database from taking writes for a while, as another program or the system does, for
// tests that cut a job short there. Each takes the database's path.
class TDatabaseTrouble {
public:
    virtual ~TDatabaseTrouble() = default;
    // False when it cannot be made on this machine.
    virtual bool Begin() = 0;
    virtual void End() = 0;
};

// A database browser, or sqlite3 with a transaction open, holds the write lock (BEGIN IMMEDIATE) or every
// lock (BEGIN EXCLUSIVE) past the busy wait.
std::unique_ptr<TDatabaseTrouble> HeldLock(const std::string& sDatabase, bool bExclusive = false);
// An index on an expression, which the worker's connection refuses to serve, planted for a while.
std::unique_ptr<TDatabaseTrouble> RefusedSchema(const std::string& sDatabase);
// The folder of the database takes no new file, so no journal can be made: the database reads but takes no
// write. With sProgress, the current job's progress is stored as that value first (a value that adding one
// to leaves as it is, say).
std::unique_ptr<TDatabaseTrouble> ReadOnlyFolder(const std::string& sDatabase,
                                                 const std::string& sProgress = "");
// The database file itself takes no write: its writes fail as a failing disk's do ("disk I/O error").
std::unique_ptr<TDatabaseTrouble> ImmutableFile(const std::string& sDatabase);

// A value of the database as it stands in its file, read without taking a lock and without the journal
// another connection left: what the file holds while trouble keeps every other read out. The first column
// of the first row of sSql, or -1.
long long ReadFileAsItStands(const std::string& sDatabase, const std::string& sSql);
