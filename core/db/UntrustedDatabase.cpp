#include "db/UntrustedDatabase.h"

#include "db/SchemaGuard.h"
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

const struct {
    int iLimit;
    int iValue;
} cStatementLimits[] = {
    {SQLITE_LIMIT_SQL_LENGTH, 100'000}, {SQLITE_LIMIT_COLUMN, 100},
    {SQLITE_LIMIT_EXPR_DEPTH, 50},      {SQLITE_LIMIT_COMPOUND_SELECT, 10},
    {SQLITE_LIMIT_VDBE_OP, 100'000},    {SQLITE_LIMIT_FUNCTION_ARG, 16},
    {SQLITE_LIMIT_ATTACHED, 0},         {SQLITE_LIMIT_VARIABLE_NUMBER, 100},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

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
    sqlite3_busy_timeout(db, bounds.iBusyTimeoutMs);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, bounds.iMaxValueBytes);
    // The programs' statements, and the schema's, are a few hundred bytes each, their expressions shallow,
    // their tables of a few dozen columns; the limits hold the schema a file may plant to as much.
    for (const auto& [iLimit, iValue] : cStatementLimits)
        sqlite3_limit(db, iLimit, iValue);
    sqlite3_int64 noMapping = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_MMAP_SIZE, &noMapping);
    sqlite3_hard_heap_limit64(bounds.iMaxHeapBytes);
    ExecuteScript(db, "PRAGMA cell_size_check = ON; PRAGMA ignore_check_constraints = ON; "
                      "PRAGMA foreign_keys = OFF");
    TStepTimeBound::Install(db, bounds.iMaxStepMs);
    TSchemaGuard::Guard(db);
}

void LiftHeapLimit() {
    sqlite3_hard_heap_limit64(0);
}

} // namespace TUntrustedDatabase
