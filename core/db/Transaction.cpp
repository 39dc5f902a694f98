/*
 * Brackets writes on the process's connection with BEGIN IMMEDIATE and COMMIT, rolling back
 * otherwise.
 */
#include "db/Transaction.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"

#include <sqlite3.h>

TDatabaseTransaction::TDatabaseTransaction() {
    ExecuteScript(TAppDB::Connection(), "BEGIN IMMEDIATE");
    m_open = true;
}

TDatabaseTransaction::~TDatabaseTransaction() {
    // A throwing Commit leaves m_open set, so this still rolls back; a closed connection is
    // skipped.
    if (m_open && TAppDB::IsConnected())
        sqlite3_exec(TAppDB::Connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TDatabaseTransaction::Commit() {
    ExecuteScript(TAppDB::Connection(), "COMMIT");
    m_open = false;
}
