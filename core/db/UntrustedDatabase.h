#pragma once

struct sqlite3;

// The user's database is input like any file of the user's: whoever has the user's rights can have written
// its rows and its schema (triggers, views). What a program takes from it is bounded.

struct TDatabaseBounds {
    // The longest text or blob value, and row, that a statement reads or writes; a longer one fails the
    // statement with SQLITE_TOOBIG before it is copied anywhere. No value the programs write comes near it
    // (paths and names are at most a few KiB, messages shorter still).
    int iMaxValueBytes = 1'048'576;
    // How long one step of a statement may run, a wait for the other program's lock (at most the busy
    // time-out) included. Far above what the largest archive's statements take.
    int iMaxStepMs = 30'000;
    // The most memory SQLite may hold in the whole process (its page cache, a schema, a value being read):
    // a few times what the program's work takes, so that no planted page, cell or schema makes it hold more.
    long long iMaxHeapBytes = 32LL * 1024 * 1024;
    // How long a statement waits for another program's lock before it fails as busy: the busy time-out
    // every connection has (TAppDB::cBusyTimeoutMs); only the tests shorten it.
    int iBusyTimeoutMs = 10'000;
};

namespace TUntrustedDatabase {

// Every connection: defensive mode (SQL cannot write the schema table or the file's pages directly), an
// untrusted schema (the schema may only use functions without side effects) and no trigger or view runs:
// a statement does what its text says and nothing the file adds to it.
void Harden(sqlite3* db);
// The connection of a program that acts for the user as root: the bounds above, tight limits on what a
// statement or the schema may hold (set before the schema is read), no other database attached, no memory
// mapping, cell sizes checked as pages are read (so a damaged file fails instead of misleading), CHECK
// constraints never run, and a schema guard (SchemaGuard.h): its statements run only on a schema whose
// every statement costs what reading and writing the rows' own values costs.
void Bound(sqlite3* db, const TDatabaseBounds& bounds);
// Lifts the limit that Bound set on the memory SQLite holds in the whole process.
void LiftHeapLimit();

} // namespace TUntrustedDatabase
