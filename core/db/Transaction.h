#pragma once

// What is written between the making of a transaction and its Commit() on the process's connection lands
// in the database as a whole or not at all: without Commit (an error, an early return) it is rolled back.
// The write lock is taken at the start, waiting as long as the busy time-out allows.
class TDatabaseTransaction {
public:
    TDatabaseTransaction();
    ~TDatabaseTransaction();
    TDatabaseTransaction(const TDatabaseTransaction&) = delete;
    TDatabaseTransaction& operator=(const TDatabaseTransaction&) = delete;

    void Commit();

private:
    bool m_open = false;
};
