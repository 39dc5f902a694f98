#include "db/DbTransaction.h"

#include "db/SqlStatement.h"

#include <sqlite3.h>

TDbTransaction::TDbTransaction(sqlite3* db, TKind eKind) : m_db(db) {
    if (!sqlite3_get_autocommit(db))
        return;
    ExecuteScript(db, eKind == tkWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    m_open = true;
}

TDbTransaction::~TDbTransaction() {
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TDbTransaction::Commit() {
    if (!m_open)
        return;
    ExecuteScript(m_db, "COMMIT");
    m_open = false;
}
