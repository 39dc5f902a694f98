#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Raised when a statement fails (a lock held past the busy time-out, a broken file, a bound hit); the
// callers of the database layer do not catch it, except the worker's loop, which waits a cycle for a busy
// database and fails the job or the cycle that hit a bound.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& sMessage, int iCode = 0)
        : std::runtime_error(sMessage), m_code(iCode) {}
    // SQLite's result code (0 when the error did not come from SQLite).
    int Code() const { return m_code; }
    // Another connection holds the lock longer than the busy time-out; trying again later may work.
    bool IsBusy() const;
    // A bound the program puts on the user's database was hit: a value too long or a step that ran too long
    // (UntrustedDatabase.h). The statement failed and nothing else; the work that needed it fails, the
    // program goes on.
    bool IsBound() const;
    // The bound on a value's length, the one of those a value of the file alone can hit.
    bool IsValuePastBound() const;
    // The file takes no writes for now: it or its folder is read-only (its journal cannot be made) or the
    // disk is full. Nothing was written; trying again later may work.
    bool IsUnwritable() const;
    // The connection serves no statement on the file's schema as it stands (SchemaGuard.h): nothing was
    // read or written, and nothing will be until the schema is put right.
    bool IsRefused() const { return m_refused; }
    static EDatabaseError Refused(const std::string& sMessage);

private:
    int m_code;
    bool m_refused = false;
};

// One prepared statement with bound parameters; values never become statement text. A statement marked
// reused is prepared once per connection and text, and kept for the next use of the same text after this
// object goes; ForgetReusedStatements must run before that connection closes.
//
// A statement is prepared so that it never runs against a schema other than the one it was made for: when
// another connection changed the schema, its first step prepares it again, once the connection's schema
// guard (SchemaGuard.h) has accepted the new schema, and carries its parameters over.
class TSqlStatement {
public:
    enum TUse { suOnce, suReused };
    TSqlStatement(sqlite3* db, const char* sql, TUse eUse = suOnce);
    // The first statement of a script; pzTail receives where the next one begins. A text of blanks and
    // comments only makes an empty statement (Empty()), which does nothing.
    TSqlStatement(sqlite3* db, const char* sql, const char** pzTail);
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
    bool Empty() const { return m_stmt == nullptr; }

private:
    [[noreturn]] void Fail(const char* what) const;
    // Prepares the statement anew on the schema as it is now, with the parameters bound so far.
    void PrepareAgain();
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    TUse m_use;
    // No row was returned since the statement was prepared or reset: only then may it be prepared again.
    bool m_bFresh = true;
};

// Finalizes the statements kept for reuse on db.
void ForgetReusedStatements(sqlite3* db);

// What the guard of a connection's schema hears of the statements (SchemaGuard.h installs it): before a
// statement is prepared, which it may refuse by throwing, and when one met a schema other than the one it
// was prepared for.
struct TStatementGuard {
    void (*beforePrepare)(sqlite3* db) = nullptr;
    void (*schemaChanged)(sqlite3* db) = nullptr;
};
void InstallStatementGuard(const TStatementGuard& guard);

// A name as a statement's text holds it: in double quotes, those inside doubled.
std::string QuotedIdentifier(const std::string& sName);

// Runs one or more statements without parameters (schema text only).
void ExecuteScript(sqlite3* db, const char* sql);
