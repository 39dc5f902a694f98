#pragma once

struct sqlite3;

// One transaction on a connection for the life of this object: what is written between its making and
// Commit lands in the database as a whole, and without Commit (an error, an early return, an exception on
// the way) it is undone.
//
// Nesting: one made while a transaction is open on the connection is a savepoint inside it. Its Commit
// hands its writes to the outer transaction, which alone makes them land; without Commit only its own
// writes are undone, and the outer transaction goes on. So a step that fails inside a larger one undoes
// itself, and whether the rest lands is the outer transaction's to decide.
class TDbTransaction {
public:
    enum TKind {
        tkRead, // reads see one state of the database and share the lock once
        tkWrite // takes the write lock at once, so a busy database is waited for at the start
    };
    // The kind counts for a transaction that is not nested; a savepoint keeps the outer one's lock.
    TDbTransaction(sqlite3* db, TKind eKind);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    void Commit();

private:
    // False once the process's connection, when this is on it, was closed: nothing is left to undo.
    bool ConnectionOpen() const;

    sqlite3* m_db;
    bool m_bNested = false;
    bool m_bOnProcessConnection = false;
    bool m_open = false;
};
