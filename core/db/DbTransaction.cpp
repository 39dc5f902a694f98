/*
 * Turns a scope into a transaction: BEGIN or BEGIN IMMEDIATE at the top level, or a savepoint
 * named nested inside an open one, undone by the destructor unless Commit ran.
 */
#include "db/DbTransaction.h"

#include "db/ProcessConnection.h"
#include "db/SqlStatement.h"
#include "db/StepTimeBound.h"

#include <sqlite3.h>

TDbTransaction::TDbTransaction(sqlite3* db, TKind eKind) : m_db(db) {
    m_bOnProcessConnection = db != nullptr && TProcessConnection::Held() == db;
    // Autocommit is off exactly while a transaction is open on the connection.
    m_bNested = !sqlite3_get_autocommit(db);
    if (m_bNested)
        ExecuteScript(db, "SAVEPOINT \"nested\"");
    else
        ExecuteScript(db, eKind == tkWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    m_open = true;
}

TDbTransaction::~TDbTransaction() {
    if (!m_open || !ConnectionOpen())
        return;
    // ROLLBACK TO keeps the savepoint open; RELEASE then ends it.
    const char* undo = m_bNested ? "ROLLBACK TO \"nested\"; RELEASE \"nested\"" : "ROLLBACK";
    TStepTimeBound::StepStarts();
    sqlite3_exec(m_db, undo, nullptr, nullptr, nullptr);
}

void TDbTransaction::Commit() {
    if (!m_open)
        return;
    ExecuteScript(m_db, m_bNested ? "RELEASE \"nested\"" : "COMMIT");
    m_open = false;
}

bool TDbTransaction::ConnectionOpen() const {
    return !m_bOnProcessConnection || TProcessConnection::Held() == m_db;
}
