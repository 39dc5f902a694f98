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

} // namespace

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql, TUse eUse) : m_db(db), m_use(eUse) {
    if (eUse == suReused && (m_stmt = TakeIdle(db, sql)) != nullptr)
        return;
    const unsigned flags = eUse == suReused ? SQLITE_PREPARE_PERSISTENT : 0;
    // Preparing can read the schema, which runs statements of SQLite's own.
    TStepTimeBound::StepStarts();
    if (sqlite3_prepare_v3(db, sql, -1, flags, &m_stmt, nullptr) != SQLITE_OK)
        Fail("prepare");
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

bool EDatabaseError::IsBusy() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool EDatabaseError::IsBound() const {
    return IsValuePastBound() || (m_code & 0xff) == SQLITE_INTERRUPT;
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
    TStepTimeBound::StepStarts();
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
    TStepTimeBound::StepStarts();
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        const std::string msg = ErrorText(db);
        throw EDatabaseError("SQLite script failed: " + msg, sqlite3_extended_errcode(db));
    }
}
