#include "db/SqlStatement.h"

#include <sqlite3.h>

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        Fail("prepare");
}

TSqlStatement::~TSqlStatement() {
    sqlite3_finalize(m_stmt);
}

bool EDatabaseError::IsBusy() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void TSqlStatement::Fail(const char* what) const {
    throw EDatabaseError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(m_db),
                         sqlite3_extended_errcode(m_db));
}

TSqlStatement& TSqlStatement::Bind(int index, const std::string& value) {
    if (sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail("bind");
    return *this;
}

TSqlStatement& TSqlStatement::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        Fail("bind");
    return *this;
}

TSqlStatement& TSqlStatement::BindNull(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        Fail("bind");
    return *this;
}

bool TSqlStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail("step");
}

void TSqlStatement::Execute() {
    while (Step()) {
    }
}

void TSqlStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string TSqlStatement::Text(int column) const {
    const auto* p = sqlite3_column_text(m_stmt, column);
    if (!p)
        return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

int64_t TSqlStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

bool TSqlStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int64_t TSqlStatement::Changes() const {
    return sqlite3_changes64(m_db);
}

void ExecuteScript(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw EDatabaseError("SQLite script failed: " + msg, sqlite3_extended_errcode(db));
    }
}
