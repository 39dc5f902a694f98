#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A costly expression: each call builds and searches texts of a mebibyte.
const std::string cCostly =
    "length(replace(printf('%.*c', 1000000, 'a'), printf('%.*c', 500000, 'a') || 'b', "
    "'x'))";

// The queue table made again by the user, with the rows it had.
std::string RebuiltQueue(const std::string& sColumns, const std::string& sOptions = "") {
    return "ALTER TABLE \"WorkQueue\" RENAME TO \"Kept\"; CREATE TABLE \"WorkQueue\" (" + sColumns + ")" +
           sOptions + "; INSERT INTO \"WorkQueue\" SELECT * FROM \"Kept\"; DROP TABLE \"Kept\";";
}

// The log table made again with one column declared otherwise.
std::string RebuiltLog(const std::string& sDescription) {
    return "DROP TABLE \"Log\"; CREATE TABLE \"Log\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
           "\"BackupDateTime\" "
           "TEXT, \"VMID\" INTEGER, \"Process\" INTEGER, \"Status\" INTEGER, \"Level\" INTEGER, " +
           sDescription + ");";
}

const std::string cQueueColumns =
    "\"DateTime\" TEXT, \"JobType\" INTEGER, \"VMID\" INTEGER, \"JobID\" INTEGER "
    "NOT NULL DEFAULT 0, \"ScheduleID\" INTEGER NOT NULL DEFAULT 0, \"ArchiveID\" "
    "INTEGER NOT NULL DEFAULT 0, \"TargetPath\" TEXT NOT NULL DEFAULT ''";

struct TSchemaCase {
    const char* sName;
    std::string sPlant;
    // Empty: served; else a part of the reason it is refused with.
    std::string sRefusal;
};

std::vector<TSchemaCase> SchemaCases() {
    return {
        {"the program's own", "", ""},
        {"statements spelled otherwise, literal defaults, indexes of the user's and none of the program's",
         "ALTER TABLE \"WorkQueue\" RENAME TO \"Kept\"; CREATE TABLE workqueue /* the user's */ (\n"
         "  id Integer Primary Key AutoIncrement, [DateTime] text NOT NULL DEFAULT '', `JobType` INTEGER "
         "DEFAULT (0),\n  VMID integer default -1, JobID INTEGER DEFAULT 0x10, ScheduleID INTEGER DEFAULT "
         "1.5e3, "
         "ArchiveID INTEGER DEFAULT NULL, -- a comment\n TargetPath TEXT DEFAULT 'it''s');"
         "INSERT INTO workqueue SELECT * FROM \"Kept\"; DROP TABLE \"Kept\"; "
         "CREATE INDEX \"mine\" ON workqueue (TargetPath COLLATE NOCASE DESC, VMID); DROP INDEX "
         "\"Log_VMID\";",
         ""},
        {"a trigger and a view",
         "CREATE TRIGGER t AFTER INSERT ON Log BEGIN SELECT 1; END; CREATE VIEW v AS SELECT 1", ""},
        {"a costly CHECK, which never runs", RebuiltLog("\"Description\" TEXT CHECK ((" + cCostly + ") > 0)"),
         ""},
        {"a table named as the program's index",
         "DROP INDEX \"WorkQueue_VMID\"; CREATE TABLE \"WorkQueue_VMID\" (x)", ""},
        {"a default computed", RebuiltLog("\"Description\" TEXT DEFAULT (" + cCostly + ")"),
         "has a default that is not a plain value"},
        {"a default from one quote to the other that is no one string",
         RebuiltLog("\"Description\" TEXT DEFAULT ('a' || randomblob(1000000000) || 'b')"),
         "has a default that is not a plain value"},
        {"a generated column", RebuiltLog("\"Description\" TEXT GENERATED ALWAYS AS (" + cCostly + ")"),
         "is generated"},
        {"a stored generated column",
         RebuiltLog("\"Description\" TEXT GENERATED ALWAYS AS (" + cCostly + ") STORED"), "is generated"},
        {"an index on an expression", "CREATE INDEX e ON Log ((" + cCostly + " + \"ID\"))",
         "is on an expression"},
        {"a partial index", "CREATE INDEX p ON Log (\"VMID\") WHERE " + cCostly + " > 0", "is partial"},
        {"an index with a collation of the user's program",
         "CREATE INDEX c ON Log (\"Description\" COLLATE Mine)",
         "uses the collation \"Mine\", which is not built in"},
        {"a column with a collation of the user's program", RebuiltLog("\"Description\" TEXT COLLATE Mine"),
         "uses the collation \"Mine\", which is not built in"},
        {"a unique index", "CREATE UNIQUE INDEX u ON WorkQueue (\"DateTime\")", "is UNIQUE"},
        {"a UNIQUE column",
         RebuiltQueue("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, " + cQueueColumns +
                      ", UNIQUE (\"DateTime\")"),
         "UNIQUE constraint"},
        {"no row identifiers", RebuiltQueue("\"ID\" INTEGER PRIMARY KEY, " + cQueueColumns, " WITHOUT ROWID"),
         "WITHOUT ROWID"},
        {"an ID that is no primary key", RebuiltQueue("\"ID\" INTEGER, " + cQueueColumns),
         "primary key of the table \"WorkQueue\" is not the program's"},
        {"an ID that does not name the row",
         RebuiltQueue("\"ID\" INTEGER PRIMARY KEY DESC, " + cQueueColumns), "does not name its rows"},
        {"a column of another type", RebuiltLog("\"Description\" BLOB"), "is declared \"BLOB\""},
        {"a column of no version", RebuiltLog("\"Description\" TEXT, \"Mine\" TEXT"),
         "none of the program's"},
        {"a column missing", "ALTER TABLE \"Log\" DROP COLUMN \"Description\"",
         "has no column \"Description\""},
        {"a view in place of a table",
         "ALTER TABLE \"Schedules\" RENAME TO \"Kept\"; CREATE VIEW \"Schedules\" AS SELECT * FROM \"Kept\"",
         "\"Schedules\" is a view"},
        {"a table missing", "DROP TABLE \"BackupTargets\"", "the table \"BackupTargets\" is missing"},
        {"more objects than any of the program's",
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1001) SELECT count(*) "
         "FROM n; "
         "PRAGMA writable_schema = ON; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
         "x < "
         "1001) INSERT INTO sqlite_schema (\"type\", \"name\", \"tbl_name\", \"rootpage\", \"sql\") SELECT "
         "'view', "
         "'v' || x, 'v' || x, 0, 'CREATE VIEW v' || x || ' AS SELECT 1' FROM n; PRAGMA writable_schema = "
         "OFF; "
         "PRAGMA schema_version = 1000",
         "more than 1000"},
        {"a statement past the limits",
         "CREATE TABLE \"Long\" (x DEFAULT '" + std::string(200'000, 'a') + "')",
         "its schema cannot be read"},
    };
}

// Compares as the collation BINARY does.
int CompareBytes(void*, int iLeft, const void* left, int iRight, const void* right) {
    const int common = std::memcmp(left, right, static_cast<size_t>(std::min(iLeft, iRight)));
    return common != 0 ? common : iLeft - iRight;
}

// A connection of the user's own program, which knows a collation of its own: "Mine".
TOtherConnection UsersConnection(const std::string& sPath) {
    TOtherConnection other = OpenOtherConnection(sPath);
    if (other)
        sqlite3_create_collation(other.get(), "Mine", SQLITE_UTF8, nullptr, CompareBytes);
    return other;
}

// Plants as the user's own program would.
void Plant(const std::string& sPath, const std::string& sSql) {
    const TOtherConnection other = UsersConnection(sPath);
    ASSERT_NE(other.get(), nullptr);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(other.get(), sSql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

// What the worker's connection says of a statement that adds a log row: empty when it was served.
std::string Refusal() {
    try {
        TSqlStatement q(TAppDB::Connection(), "INSERT INTO \"Log\" (\"Description\") VALUES ('served')");
        q.Execute();
        return {};
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsRefused()) << e.what();
        return e.what();
    }
}

// Counted by the user's program, which serves whatever the file holds.
long long LogRows() {
    const TOtherConnection other = UsersConnection(TAppDB::DatabasePath());
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(other.get(), "SELECT count(*) FROM \"Log\"", -1, &q, nullptr);
    const long long rows = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
    sqlite3_finalize(q);
    return rows;
}

// The worker's connection serves what the program's statements can be bounded on and refuses the rest,
// reading and writing nothing of a refused database.
TEST(SchemaGuardTest, ServesOnlyASchemaItCanBound) {
    for (const TSchemaCase& c : SchemaCases()) {
        SCOPED_TRACE(c.sName);
        TDatabaseFixtureState db;
        TAppDB::disconnectSQLDatabase();
        ASSERT_NO_FATAL_FAILURE(Plant(TAppDB::DatabasePath(), c.sPlant));
        const long long rows = LogRows();
        TAppDB::BoundConnections({});
        const std::string refusal = Refusal();
        if (c.sRefusal.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(LogRows(), rows + 1);
        } else {
            EXPECT_NE(refusal.find(c.sRefusal), std::string::npos) << refusal;
            EXPECT_EQ(LogRows(), rows);
        }
        TAppDB::disconnectSQLDatabase();
    }
}

// A database this program made at any version is served.
TEST(SchemaGuardTest, ServesTheProgramsDatabaseOfEveryVersion) {
    for (int version = 1; version <= TAppDB::cDatabaseVersion; ++version) {
        SCOPED_TRACE(version);
        TCoreFixtureState state;
        TSandbox sandbox(state.temp.Path());
        sandbox.CreateDatabase(version);
        sUserAppSupportPath = sandbox.UserAppSupportPath();
        TAppDB::BoundConnections({});
        EXPECT_EQ(TAppDB::SQLDatabaseVersion(), version);
        EXPECT_EQ(Refusal(), "");
        TAppDB::disconnectSQLDatabase();
    }
}

// The schema is looked at again whenever another program changed it, before any statement runs on the
// change: a statement prepared before it, and kept for reuse, is refused as well as a new one; once the user
// puts it right, the same connection serves it again.
TEST(SchemaGuardTest, AChangedSchemaIsLookedAtBeforeAStatementRunsOnIt) {
    TDatabaseFixtureState db;
    TAppDB::disconnectSQLDatabase();
    TAppDB::BoundConnections({});
    const auto count = [] {
        TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM \"Log\"", TSqlStatement::suReused);
        return q.Step() ? q.Int(0) : -1;
    };
    ASSERT_EQ(Refusal(), "");
    const long long rows = count();
    ASSERT_NO_FATAL_FAILURE(Plant(TAppDB::DatabasePath(), "CREATE INDEX e ON Log ((\"Level\" + 1))"));
    EXPECT_THROW(count(), EDatabaseError);
    EXPECT_NE(Refusal().find("is on an expression"), std::string::npos);
    EXPECT_EQ(LogRows(), rows);
    ASSERT_NO_FATAL_FAILURE(
        Plant(TAppDB::DatabasePath(), "DROP INDEX e; CREATE INDEX mine ON Log (\"Level\")"));
    EXPECT_EQ(Refusal(), "");
    EXPECT_EQ(count(), rows + 1);
}

// A statement prepared before another program changed the schema is prepared again with the values bound
// to it: it does what it did before the change.
TEST(SchemaGuardTest, AStatementPreparedAgainKeepsItsValues) {
    TDatabaseFixtureState db;
    TAppDB::disconnectSQLDatabase();
    TAppDB::BoundConnections({});
    TSqlStatement insert(TAppDB::Connection(),
                         "INSERT INTO \"Log\" (\"Level\", \"Description\") VALUES (?1, ?2)");
    insert.Bind(1, 7).Bind(2, std::string("kept"));
    ASSERT_NO_FATAL_FAILURE(Plant(TAppDB::DatabasePath(), "CREATE INDEX mine ON Log (\"Level\")"));
    insert.Execute();
    EXPECT_EQ(
        db.QueryText("SELECT \"Level\" || ' ' || \"Description\" FROM \"Log\" ORDER BY \"ID\" DESC LIMIT 1"),
        "7 kept");
}

} // namespace
