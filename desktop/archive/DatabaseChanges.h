#pragma once

#include <cstdint>

struct sqlite3;

// Whether another connection, the worker's above all, has committed a change to the application database
// since the last look. It asks SQLite for the data version of this process's connection, which reads no
// table, so a window can look at every tick and read its rows only when they may have changed. Changes
// this process commits itself do not count.
class TDatabaseChanges {
public:
    // True when a change was committed since the last call, and at the first call.
    bool Changed();
    // Takes the database as it is now as seen.
    void Reset();

private:
    sqlite3* m_connection = nullptr;
    int64_t m_version = -1;
};
