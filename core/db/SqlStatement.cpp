#include "db/SqlStatement.h"

#include "db/StepTimeBound.h"

#include <map>
#include <mutex>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

// Idle prepared statements by connection and text; one in use is out of the store, so the same text
// can be in use twice at once.
struct TReuseStore {
    std::mutex mutex;
    std::map<std::pair<sqlite3*, std::string>, std::vector<sqlite3_stmt*>> idle;
};

TReuseStore& Store() {
    static TReuseStore store;
    return store;
}

sqlite3_stmt* TakeIdle(sqlite3* db, const char* sql) {
    TReuseStore& store = Store();
    std::lock_guard lock(store.mutex);
    const auto it = store.idle.find({db, sql});
    if (it == store.idle.end() || it->second.empty())
        return nullptr;
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    return stmt;
}

// How often one statement is prepared again because the schema changed under it, before it fails as if the
// database were busy: a schema that changes at every look is being rewritten.
constexpr int cMaxPreparesAgain = 5;

// The guard of the process's connection, when one is installed.
TStatementGuard g_guard;

// The original interface, not the _v2 or _v3 one: those prepare a statement again by themselves when the
// schema changed, and so would run it on a schema no guard has looked at; this one fails with SQLITE_SCHEMA.
// Preparing can read the schema, which runs statements of SQLite's own, and so counts as a step.
int Prepare(sqlite3* db, const char* sql, sqlite3_stmt** ppStmt, const char** pzTail = nullptr) {
    if (g_guard.beforePrepare)
        g_guard.beforePrepare(db);
    TStepTimeBound::StepStarts();
    return sqlite3_prepare(db, sql, -1, ppStmt, pzTail);
}

} // namespace

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql, TUse eUse) : m_db(db), m_use(eUse) {
    if (eUse == suReused && (m_stmt = TakeIdle(db, sql)) != nullptr)
        return;
    if (Prepare(db, sql, &m_stmt) != SQLITE_OK)
        Fail("prepare");
}

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql, const char** pzTail) : m_db(db), m_use(suOnce) {
    if (Prepare(db, sql, &m_stmt, pzTail) != SQLITE_OK)
        Fail("prepare");
}

void TSqlStatement::PrepareAgain() {
    sqlite3_stmt* fresh = nullptr;
    if (Prepare(m_db, sqlite3_sql(m_stmt), &fresh) != SQLITE_OK) {
        sqlite3_finalize(fresh);
        Fail("prepare");
    }
    sqlite3_transfer_bindings(m_stmt, fresh);
    sqlite3_finalize(m_stmt);
    m_stmt = fresh;
}

TSqlStatement::~TSqlStatement() {
    if (m_use != suReused || !m_stmt) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    TReuseStore& store = Store();
    std::lock_guard lock(store.mutex);
    store.idle[{m_db, sqlite3_sql(m_stmt)}].push_back(m_stmt);
}

void ForgetReusedStatements(sqlite3* db) {
    TReuseStore& store = Store();
    std::lock_guard lock(store.mutex);
    for (auto it = store.idle.begin(); it != store.idle.end();) {
        if (it->first.first != db) {
            ++it;
            continue;
        }
        for (sqlite3_stmt* stmt : it->second)
            sqlite3_finalize(stmt);
        it = store.idle.erase(it);
    }
}

EDatabaseError EDatabaseError::Refused(const std::string& sMessage) {
    EDatabaseError refused(sMessage, SQLITE_ERROR);
    refused.m_refused = true;
    return refused;
}

bool EDatabaseError::IsBusy() const {
    const int primary = m_code & 0xff;
    // A schema that changed at every look is being rewritten by another program, which will be done.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_SCHEMA;
}

bool EDatabaseError::IsUnwritable() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN;
}

bool EDatabaseError::IsBound() const {
    const int primary = m_code & 0xff;
    return IsValuePastBound() || primary == SQLITE_INTERRUPT || primary == SQLITE_NOMEM;
}

bool EDatabaseError::IsValuePastBound() const {
    return (m_code & 0xff) == SQLITE_TOOBIG;
}

namespace {

// SQLite's message, with the bound that was hit when it was one of ours.
std::string ErrorText(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    if (primary == SQLITE_TOOBIG)
        text += " (a value or row is longer than " +
                std::to_string(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1)) + " bytes)";
    else if (primary == SQLITE_INTERRUPT && TStepTimeBound::LastStopMs() > 0)
        text += " (it ran longer than " + std::to_string(TStepTimeBound::LastStopMs()) + " ms)";
    return text;
}

} // namespace

void TSqlStatement::Fail(const char* what) const {
    throw EDatabaseError(std::string("SQLite ") + what + " failed: " + ErrorText(m_db),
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
    for (int prepared = 0;; ++prepared) {
        TStepTimeBound::StepStarts();
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_bFresh = false;
            return true;
        }
        if (rc == SQLITE_DONE) {
            m_bFresh = true;
            return false;
        }
        // The original interface tells the reason at the reset; a schema change is met before the statement
        // read or wrote anything.
        const int reason = sqlite3_reset(m_stmt);
        if ((reason & 0xff) != SQLITE_SCHEMA || !m_bFresh || prepared == cMaxPreparesAgain)
            Fail("step");
        if (g_guard.schemaChanged)
            g_guard.schemaChanged(m_db);
        PrepareAgain();
    }
}

void TSqlStatement::Execute() {
    while (Step()) {
    }
}

void TSqlStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_bFresh = true;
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

void InstallStatementGuard(const TStatementGuard& guard) {
    g_guard = guard;
}

std::string QuotedIdentifier(const std::string& sName) {
    std::string quoted = "\"";
    for (const char c : sName) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

void ExecuteScript(sqlite3* db, const char* sql) {
    for (const char* next = sql; next && *next;) {
        TSqlStatement statement(db, next, &next);
        if (!statement.Empty())
            statement.Execute();
    }
}
