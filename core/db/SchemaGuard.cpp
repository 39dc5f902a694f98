#include "db/SchemaGuard.h"

#include "db/DbTransaction.h"
#include "db/SchemaCheck.h"
#include "db/SqlStatement.h"

#include <sqlite3.h>
#include <string>

namespace {

enum class TSchemaState { ssUnchecked, ssAccepted, ssRefused };

// Only the process's connection to the user's database is guarded, so one is enough.
struct TGuarded {
    sqlite3* db = nullptr;
    TSchemaState state = TSchemaState::ssUnchecked;
    std::string sRefusal;
    // The schema's version number when it was refused.
    int64_t iRefusedVersion = -1;
};

TGuarded g_guarded;
// The check's own statements run on the schema as it is: they read the schema and run nothing of it.
thread_local bool t_checking = false;

class TChecking {
public:
    TChecking() { t_checking = true; }
    ~TChecking() { t_checking = false; }
    TChecking(const TChecking&) = delete;
    TChecking& operator=(const TChecking&) = delete;
};

// The number the file's header keeps for its schema; reading it reads no schema.
int64_t SchemaVersion(sqlite3* db) {
    TSqlStatement q(db, "PRAGMA schema_version");
    return q.Step() ? q.Int(0) : -1;
}

// Looks at the schema in one read transaction, so that no other program changes it meanwhile. The version is
// taken first: a schema changed between the two is only looked at once more.
void Check(sqlite3* db) {
    const int64_t version = SchemaVersion(db);
    std::string refusal;
    try {
        TDbTransaction read(db, TDbTransaction::tkRead);
        refusal = TSchemaCheck::Refusal(db);
        read.Commit();
    } catch (const EDatabaseError& e) {
        if (e.IsBusy())
            throw;
        // A schema that cannot even be read (past the connection's limits, damaged) is refused as well.
        refusal = std::string("its schema cannot be read (") + e.what() + ")";
    }
    if (refusal.empty()) {
        g_guarded.state = TSchemaState::ssAccepted;
        return;
    }
    g_guarded.state = TSchemaState::ssRefused;
    g_guarded.sRefusal = refusal;
    g_guarded.iRefusedVersion = version;
}

} // namespace

namespace TSchemaGuard {

void Guard(sqlite3* db) {
    g_guarded = TGuarded{};
    g_guarded.db = db;
    InstallStatementGuard({BeforePrepare, SchemaChanged});
}

void Forget(sqlite3* db) {
    if (g_guarded.db == db)
        g_guarded = {};
}

void BeforePrepare(sqlite3* db) {
    if (db != g_guarded.db || t_checking || g_guarded.state == TSchemaState::ssAccepted)
        return;
    const TChecking checking;
    // A refused schema is looked at again only once it changed: the look may cost a full read of it.
    const bool unchanged =
        g_guarded.state == TSchemaState::ssRefused && SchemaVersion(db) == g_guarded.iRefusedVersion;
    if (!unchanged)
        Check(db);
    if (g_guarded.state == TSchemaState::ssRefused)
        throw EDatabaseError::Refused("The database's schema is refused: " + g_guarded.sRefusal);
}

void SchemaChanged(sqlite3* db) {
    if (db == g_guarded.db && g_guarded.state == TSchemaState::ssAccepted)
        g_guarded.state = TSchemaState::ssUnchecked;
}

} // namespace TSchemaGuard
