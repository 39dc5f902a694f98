#include "db/UntrustedDatabase.h"

#include "db/SqlStatement.h"
#include "db/StepTimeBound.h"

#include <sqlite3.h>
#include <string>

namespace {

void Configure(sqlite3* db, int iOption, int iValue, const char* sWhat) {
    int now = -1;
    if (sqlite3_db_config(db, iOption, iValue, &now) != SQLITE_OK || now != iValue)
        throw EDatabaseError(std::string("Unable to set ") + sWhat + " on the database", SQLITE_ERROR);
}

} // namespace

namespace TUntrustedDatabase {

void Harden(sqlite3* db) {
    Configure(db, SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive mode");
    Configure(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "an untrusted schema");
    // The programs' schema has neither, so whatever trigger or view the file holds was planted.
    Configure(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "no triggers");
    Configure(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, "no views");
}

void Bound(sqlite3* db, const TDatabaseBounds& bounds) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, bounds.iMaxValueBytes);
    // The schema's statements are parsed with the same bound as a value.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, bounds.iMaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    ExecuteScript(db, "PRAGMA cell_size_check = ON");
    TStepTimeBound::Install(db, bounds.iMaxStepMs);
}

} // namespace TUntrustedDatabase
