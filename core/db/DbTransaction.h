#pragma once

struct sqlite3;

// One transaction on a connection for the life of this object: committed by Commit, rolled back when the
// object goes without it (an exception on the way). Inside a transaction that is open already it does
// nothing, so routines that group their statements can be called from one that groups more.
class TDbTransaction {
public:
    enum TKind {
        tkRead, // reads see one state of the database and share the lock once
        tkWrite // takes the write lock at once, so a busy database is waited for at the start
    };
    TDbTransaction(sqlite3* db, TKind eKind);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    void Commit();

private:
    sqlite3* m_db;
    bool m_open = false;
};
