#include "DatabaseSupport.h"

#include "db/AppDB.h"
#include "settings/ProcessSettings.h"

#include <algorithm>

TDatabaseFixtureState::TDatabaseFixtureState() : sandbox(core.temp.Path()) {
    sandbox.CreateDatabase(4);
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();
}

std::vector<std::string> TDatabaseFixtureState::DbLog() const {
    std::vector<std::string> lines = LogMessages(sUserAppLogPath + sAppLogFileName);
    std::erase_if(
        lines, [](const std::string& s) { return s == "Creating new log..." || s == "Rollover new log..."; });
    return lines;
}

std::vector<std::string> TDatabaseFixtureState::DbLogSince(size_t index) const {
    const std::vector<std::string> lines = DbLog();
    return {lines.begin() + static_cast<long>(std::min(index, lines.size())), lines.end()};
}

void TDatabaseFixtureState::Exec(const std::string& sSql) const {
    ExecuteScript(TAppDB::Connection(), sSql.c_str());
}

std::string TDatabaseFixtureState::QueryText(const std::string& sSql) const {
    TSqlStatement q(TAppDB::Connection(), sSql.c_str());
    return q.Step() ? q.Text(0) : std::string();
}

long long TDatabaseFixtureState::QueryInt(const std::string& sSql) const {
    TSqlStatement q(TAppDB::Connection(), sSql.c_str());
    return q.Step() ? q.Int(0) : 0;
}

std::vector<std::string> TDatabaseFixtureState::ActivityLog() const {
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"Process\" || ',' || \"Status\" || ',' || \"Level\" || ',' || "
                    "\"Description\" FROM \"Log\" ORDER BY \"ID\"");
    std::vector<std::string> rows;
    while (q.Step())
        rows.push_back(q.Text(0));
    return rows;
}
