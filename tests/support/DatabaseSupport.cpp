/*
 * Sets up a sandbox database with the process connected to it, and gives tests queries and log
 * reads over that connection, plus helpers for a second connection and for a home folder's
 * ownership.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "process/ProcessSettings.h"

#include <algorithm>
#include <filesystem>
#include <limits>

// The sandbox uses core.temp, which works because core is declared before sandbox and so is built
// first. The connection is made last, after sUserAppSupportPath points at the new database.
TDatabaseFixtureState::TDatabaseFixtureState() : sandbox(core.temp.Path()) {
    sandbox.CreateDatabase(4);
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();
}

TOtherConnection OpenOtherConnection(const std::string& sPath, int iFlags) {
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails. It is closed here, so the caller
    // gets an empty pointer.
    if (sqlite3_open_v2(sPath.c_str(), &db, iFlags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
    }
    return TOtherConnection(db, sqlite3_close);
}

std::vector<std::string> TDatabaseFixtureState::DbLog() const {
    return WithoutLogHeaders(AppLog());
}

std::vector<std::string> TDatabaseFixtureState::DbLogSince(size_t index) const {
    const std::vector<std::string> lines = DbLog();
    // An index past the end is clamped, giving an empty result.
    return {lines.begin() + static_cast<long>(std::min(index, lines.size())), lines.end()};
}

void TDatabaseFixtureState::Exec(const std::string& sSql) const {
    ExecuteScript(TAppDB::Connection(), sSql.c_str());
}

void TDatabaseFixtureState::RunOutOfLogNumbers(int iRowsLeft) const {
    // The AUTOINCREMENT counter of Log is replaced by max minus iRowsLeft. With 2, new rows take
    // max-1 and max, and the third is refused with SQLITE_FULL.
    Exec("DELETE FROM \"sqlite_sequence\" WHERE \"name\" = 'Log'");
    TSqlStatement q(TAppDB::Connection(),
                    "INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES ('Log', ?1)");
    q.Bind(1, std::numeric_limits<int64_t>::max() - iRowsLeft).Execute();
}

std::string TDatabaseFixtureState::QueryText(const std::string& sSql) const {
    TSqlStatement q(TAppDB::Connection(), sSql.c_str());
    // With no row this returns empty, the same as a stored empty text; QueryInt likewise returns
    // 0.
    return q.Step() ? q.Text(0) : std::string();
}

long long TDatabaseFixtureState::QueryInt(const std::string& sSql) const {
    TSqlStatement q(TAppDB::Connection(), sSql.c_str());
    return q.Step() ? q.Int(0) : 0;
}

std::vector<std::string> TDatabaseFixtureState::ActivityRows() const {
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"Process\" || ',' || \"Status\" || ',' || \"Level\" || ',' || "
                    "\"Description\" FROM \"Log\" ORDER BY \"ID\"");
    std::vector<std::string> rows;
    while (q.Step())
        rows.push_back(q.Text(0));
    return rows;
}

void HandHomeTo(const TDatabaseFixtureState& db, const TTestAccount& account) {
    namespace fs = std::filesystem;
    // Group and others get execute only, so the account can pass through these folders but not
    // list them.
    const fs::perms passable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(db.core.temp.Path(), passable);
    fs::permissions(db.sandbox.Base(), passable);
    GiveTree(db.sandbox.Home(), account);
}
