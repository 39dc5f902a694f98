#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Raised when a statement fails (a lock held past the busy time-out, a broken file); the callers of the
// database layer do not catch it, except the worker's loop, which waits a cycle for a busy database.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& sMessage, int iCode = 0)
        : std::runtime_error(sMessage), m_code(iCode) {}
    // SQLite's result code (0 when the error did not come from SQLite).
    int Code() const { return m_code; }
    // Another connection holds the lock longer than the busy time-out; trying again later may work.
    bool IsBusy() const;

private:
    int m_code;
};

// One prepared statement with bound parameters; values never become statement text.
class TSqlStatement {
public:
    TSqlStatement(sqlite3* db, const char* sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    TSqlStatement& Bind(int index, const std::string& value);
    TSqlStatement& Bind(int index, int64_t value);
    TSqlStatement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    TSqlStatement& BindNull(int index);

    // True while a row is there to read; false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Execute();
    void Reset();

    // A NULL reads as empty or 0.
    std::string Text(int column) const;
    int64_t Int(int column) const;
    bool IsNull(int column) const;
    // Rows changed by the last insert, update or delete on this statement's connection.
    int64_t Changes() const;

private:
    [[noreturn]] void Fail(const char* what) const;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs one or more statements without parameters (schema text only).
void ExecuteScript(sqlite3* db, const char* sql);
