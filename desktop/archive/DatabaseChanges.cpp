#include "desktop/archive/DatabaseChanges.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"

namespace {

int64_t DataVersion(sqlite3* connection) {
    TSqlStatement q(connection, "PRAGMA data_version");
    return q.Step() ? q.Int(0) : -1;
}

} // namespace

bool TDatabaseChanges::Changed() {
    sqlite3* connection = TAppDB::Connection();
    const int64_t version = DataVersion(connection);
    // The version counts for one connection only: a connection opened anew starts another count.
    const bool changed = connection != m_connection || version != m_version;
    m_connection = connection;
    m_version = version;
    return changed;
}

void TDatabaseChanges::Reset() {
    Changed();
}
