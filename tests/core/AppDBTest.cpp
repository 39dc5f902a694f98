#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "db/Schema.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "util/BooleanText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct TColumn {
    std::string name, type;
    bool notNull;
    std::string dflt; // as SQLite reports it; "-" for none
};

std::vector<TColumn> Columns(const std::string& table) {
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?1)");
    q.Bind(1, table);
    std::vector<TColumn> out;
    while (q.Step())
        out.push_back({q.Text(0), q.Text(1), q.Int(2) != 0, q.IsNull(3) ? "-" : q.Text(3)});
    return out;
}

std::vector<std::pair<int64_t, std::string>> LookupRows(const std::string& table) {
    // A table name cannot be a bound parameter, so the query is chosen from two fixed texts. Any
    // name other than BackupStatus reads BackupProcess.
    TSqlStatement q(TAppDB::Connection(), table == "BackupStatus"
                                              ? "SELECT ID, Description FROM BackupStatus ORDER BY ID"
                                              : "SELECT ID, Description FROM BackupProcess ORDER BY ID");
    std::vector<std::pair<int64_t, std::string>> out;
    while (q.Step())
        out.emplace_back(q.Int(0), q.Text(1));
    return out;
}

class AppDBTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // Members initialize in declaration order, so state, and with it the temporary directory,
    // exists before the sandbox takes its path.
    TSandbox sandbox{state.temp.Path()};

    // The path must be set before connecting, because the connection looks for the database file
    // under it.
    void Open(int version) {
        sandbox.CreateDatabase(version);
        sUserAppSupportPath = sandbox.UserAppSupportPath();
        TAppDB::connectToSQLDatabase();
    }
};

TEST_F(AppDBTest, UpgradeFromVersionOneGivesTheCurrentSchemaColumnByColumn) {
    Open(1);
    // Passing the version stored in the file runs every step from 1 up to 4 in turn; the log check
    // at the end shows each step.
    TAppDB::UpdateSQLDatabase(TAppDB::SQLDatabaseVersion());
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);

    // The columns each upgrade adds, with their declared defaults, in the order they must appear.
    const std::vector<TColumn> systemTail = {
        {"currentJobActive", "TEXT", true, "'N'"},    {"currentJobArchiveID", "INTEGER", true, "0"},
        {"currentJobVmx", "TEXT", true, "''"},        {"currentJobStartTime", "TEXT", true, "''"},
        {"currentJobType", "INTEGER", true, "0"},     {"lastJobOK", "TEXT", true, "'N'"},
        {"lastJobTime", "TEXT", true, "''"},          {"lastJobName", "TEXT", true, "''"},
        {"currentJobProgress", "INTEGER", true, "0"}, {"currentJobCancelled", "TEXT", true, "'N'"}};
    // Upgrades append their columns, so the first 22 columns are left unchecked and the tail is
    // compared position by position, 32 columns in all.
    const auto system = Columns("System");
    ASSERT_EQ(system.size(), 22u + systemTail.size());
    for (size_t i = 0; i < systemTail.size(); ++i) {
        const TColumn& got = system[22 + i];
        EXPECT_EQ(got.name, systemTail[i].name);
        EXPECT_EQ(got.type, systemTail[i].type) << got.name;
        EXPECT_EQ(got.notNull, systemTail[i].notNull) << got.name;
        EXPECT_EQ(got.dflt, systemTail[i].dflt) << got.name;
    }
    const auto archive = Columns("BackupArchive");
    ASSERT_GE(archive.size(), 2u);
    // BackupArchive gains two columns at its end. Defaults are compared as the text SQLite
    // reports, so the quoted '0' is a text default, not a number.
    EXPECT_EQ(archive[archive.size() - 2].name, "ZipFileName");
    EXPECT_EQ(archive[archive.size() - 2].dflt, "''");
    EXPECT_EQ(archive.back().name, "CompressedSize");
    EXPECT_EQ(archive.back().dflt, "'0'");

    // The upgrades add lookup rows, which are checked by position and identifier: status 7 to 9
    // and process 9 to 11.
    const auto status = LookupRows("BackupStatus");
    ASSERT_EQ(status.size(), 9u);
    EXPECT_EQ(status[6], (std::pair<int64_t, std::string>{7, "Imported"}));
    EXPECT_EQ(status[7], (std::pair<int64_t, std::string>{8, "Compressed"}));
    EXPECT_EQ(status[8], (std::pair<int64_t, std::string>{9, "Decompressed"}));
    const auto process = LookupRows("BackupProcess");
    ASSERT_EQ(process.size(), 11u);
    EXPECT_EQ(process[8], (std::pair<int64_t, std::string>{9, "Discovered"}));
    EXPECT_EQ(process[9], (std::pair<int64_t, std::string>{10, "Compressing"}));
    EXPECT_EQ(process[10], (std::pair<int64_t, std::string>{11, "Decompressing"}));

    // Each step logs a start line and a done line, and the last line names the version reached.
    EXPECT_EQ(AppLog(),
              (std::vector<std::string>{"Creating new log...", "Update Database from version 1 to 2",
                                        "Update Database done.", "Update Database from version 2 to 3",
                                        "Update Database done.", "Update Database from version 3 to 4",
                                        "Update Database done.", "Database version is 4"}));
}

TEST_F(AppDBTest, RowsAddedWithoutOptionalColumnsTakeTheDefaults) {
    Open(4);
    // Only the required columns are named. The selects below show each omitted column filled from
    // its default: text "0", "N" or "", or the integer 0.
    TSqlStatement(TAppDB::Connection(),
                  "INSERT INTO BackupArchive (BackupDateTime, VMID, ScheduleID, Type, Status, "
                  "Volume, TotalSize, SourcePath, TargetPath) VALUES "
                  "('2024-03-01T14:05:09.250', 1, 0, 5, 3, '/v', '10', '/s', '/t')")
        .Execute();
    TSqlStatement a(TAppDB::Connection(),
                    "SELECT ProcessedSize, FileSize, CompressedSize, Deleted, Compressed, "
                    "Duration, FileCount, ZipFileName FROM BackupArchive");
    ASSERT_TRUE(a.Step());
    EXPECT_EQ(a.Text(0), "0");
    EXPECT_EQ(a.Text(1), "0");
    EXPECT_EQ(a.Text(2), "0");
    EXPECT_EQ(a.Text(3), "N");
    EXPECT_EQ(a.Text(4), "N");
    EXPECT_EQ(a.Int(5), 0);
    EXPECT_EQ(a.Int(6), 0);
    EXPECT_EQ(a.Text(7), "");

    TSqlStatement(TAppDB::Connection(), "INSERT INTO WorkQueue (DateTime, JobType, VMID, ArchiveID) VALUES "
                                        "('2024-03-01T14:05:09.250', 4, 1, 7)")
        .Execute();
    TSqlStatement w(TAppDB::Connection(), "SELECT JobID, ScheduleID, TargetPath FROM WorkQueue");
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(w.Int(0), 0);
    EXPECT_EQ(w.Int(1), 0);
    EXPECT_EQ(w.Text(2), "");

    TSqlStatement(TAppDB::Connection(), "INSERT INTO Schedules (ID, Description, Type) VALUES (1, 'd', 2)")
        .Execute();
    TSqlStatement s(TAppDB::Connection(), "SELECT Date, RepeatAfter, RepeatTimes, Quota, Unlimited, Days, "
                                          "TargetVolume, Deleted FROM Schedules");
    ASSERT_TRUE(s.Step());
    // Joining the eight values with | checks them in one comparison: an empty date, three zeros,
    // "N", an empty day list and volume, then "N" for Deleted.
    EXPECT_EQ(s.Text(0) + "|" + s.Text(1) + "|" + s.Text(2) + "|" + s.Text(3) + "|" + s.Text(4) + "|" +
                  s.Text(5) + "|" + s.Text(6) + "|" + s.Text(7),
              "|0|0|0|N|||N");
}

TEST_F(AppDBTest, SizeAboveTwoToTheSixtyThirdComesBackAsWritten) {
    Open(4);
    // This is 2^64 - 1, which does not fit a signed 64-bit integer. Bound as text, it must come
    // back character for character.
    const std::string big = "18446744073709551615";
    TSqlStatement ins(TAppDB::Connection(),
                      "INSERT INTO BackupArchiveDetails (BackupArchiveID, ID, FileName, "
                      "FileSize) VALUES (1, 1, 'disk.vmdk', ?1)");
    ins.Bind(1, big).Execute();
    TSqlStatement q(TAppDB::Connection(), "SELECT FileSize FROM BackupArchiveDetails");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Text(0), big);
}

TEST_F(AppDBTest, VersionFourIsLeftUntouched) {
    Open(4);
    // Updating from the current version changes nothing and logs only the version line.
    TAppDB::UpdateSQLDatabase(4);
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);
    EXPECT_EQ(AppLog(), (std::vector<std::string>{"Creating new log...", "Database version is 4"}));
}

TEST_F(AppDBTest, UnknownVersionsAreRefusedWithoutChange) {
    const struct {
        int version;
        std::string message;
    } cases[] = {
        {0, "Fatal Error\nNo database version found"},
        {5, "Fatal Error\nDatabase version 5 is newer as the supported version 4\nInstall a newer version of "
            "the "
            "program to continue."},
    };
    // Both rejected versions are tried on the same version-3 file. Each ends the program through
    // TProgramEnded, shows exactly one notice, closes the connection and leaves the stored version
    // at 3. Reading the version afterwards opens the connection again.
    Open(3);
    for (const auto& c : cases) {
        state.notices.clear();
        try {
            TAppDB::UpdateSQLDatabase(c.version);
            FAIL() << "the program goes on after version " << c.version;
        } catch (const TProgramEnded&) {
        }
        ASSERT_EQ(state.notices.size(), 1u);
        EXPECT_EQ(state.notices[0].second, c.message);
        EXPECT_FALSE(TAppDB::IsConnected());
        EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 3);
    }
}

TEST_F(AppDBTest, EmptySystemTableReadsAsVersionZero) {
    Open(4);
    // With no System row there is no stored version, so 0 is returned.
    TSqlStatement(TAppDB::Connection(), "DELETE FROM System").Execute();
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 0);
}

TEST_F(AppDBTest, FailedUpgradeStepLeavesNothingHalfDoneAndCanRunAgain) {
    Open(3);
    // A row in the way makes the step's third statement fail after the first two succeeded.
    TSqlStatement(TAppDB::Connection(), "INSERT INTO BackupStatus (ID, Description) VALUES (8, 'in the way')")
        .Execute();
    // The failed step is undone as a whole. Version 3 stays, with nine process rows and 30 System
    // columns against the 32 of version 4.
    EXPECT_THROW(TAppDB::UpdateSQLDatabase(3), EDatabaseError);
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 3);
    EXPECT_EQ(LookupRows("BackupProcess").size(), 9u);
    EXPECT_EQ(Columns("System").size(), 30u);

    // With the conflicting row gone, the same step reaches version 4, so the failure left nothing
    // behind that blocks a second try.
    TSqlStatement(TAppDB::Connection(), "DELETE FROM BackupStatus WHERE ID = 8").Execute();
    TAppDB::UpdateSQLDatabase(3);
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);
    EXPECT_EQ(LookupRows("BackupProcess").size(), 11u);
}

TEST_F(AppDBTest, MissingDatabaseIsNotCreated) {
    sUserAppSupportPath = state.temp.Path() + "/nothing-here";
    // Connecting must fail, not create an empty database file under the path.
    EXPECT_THROW(TAppDB::connectToSQLDatabase(), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(state.temp.Path() + "/nothing-here/brix.db"));
    EXPECT_FALSE(TAppDB::IsConnected());
}

TEST_F(AppDBTest, MoreThanOneSystemRowIsReportedAndTheFirstUsed) {
    Open(4);
    // This second row holds a different version. The notice appears at the next connect, and the
    // version read is still 4, taken from the first row.
    TSqlStatement(TAppDB::Connection(), "INSERT INTO System (DatabaseVersion) VALUES (9)").Execute();
    TAppDB::disconnectSQLDatabase();
    TAppDB::connectToSQLDatabase();
    ASSERT_FALSE(state.notices.empty());
    EXPECT_EQ(
        state.notices[0].second,
        "The System table has more than one row, this is unexpected.\nPlease report this to the developer.");
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);
}

TEST_F(AppDBTest, DisconnectTwiceIsHarmless) {
    Open(4);
    TAppDB::disconnectSQLDatabase();
    // Disconnecting an already closed connection must neither throw nor change the state.
    TAppDB::disconnectSQLDatabase();
    EXPECT_FALSE(TAppDB::IsConnected());
    // The next operation opens the connection again.
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);
}

TEST_F(AppDBTest, DatabaseMessagesFollowTheProgram) {
    Open(4);
    WriteTextLogLine("desktop line");
    // Changing the program name redirects later lines: the first line lands in AppLog, the second
    // in SysLog.
    sProgName = "tolvaneWorker";
    WriteTextLogLine("worker line");
    EXPECT_EQ(AppLog().back(), "desktop line");
    EXPECT_EQ(SysLog().back(), "worker line");
}

// Whoever can write the user's database can plant schema in it; on the programs' connections a statement
// still does what its text says and no more. Where views run after all (another program's connection), a
// function with side effects planted in one is refused.
TEST_F(AppDBTest, WhatTheFilePlantsDoesNotRunInTheProgramsStatements) {
    Open(4);
    // Three objects are written into the schema: a view over Log, a view that calls
    // load_extension, and a trigger that aborts every insert into Log.
    ExecuteScript(TAppDB::Connection(),
                  "CREATE VIEW Planted AS SELECT count(*) AS x FROM Log; "
                  "CREATE VIEW Unsafe AS SELECT load_extension('/nonexistent/planted.so') AS x; "
                  "CREATE TRIGGER Refuse BEFORE INSERT ON Log BEGIN SELECT RAISE(ABORT, 'planted'); END");
    // sRefusal is a fragment of the expected error text. bViewsRun marks the one case whose
    // connection has views enabled.
    const struct {
        const char* sName;
        const char* sSql;
        bool bViewsRun;
        const char* sRefusal; // nullptr: the statement runs as written
    } cases[] = {
        {"schema table written",
         "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE Log (x)' WHERE name = "
         "'Log'",
         false, "may not be modified"},
        {"planted view read", "SELECT * FROM Planted", false, "access to view \"Planted\" prohibited"},
        {"planted view read where views run", "SELECT * FROM Unsafe", true, "unsafe use of load_extension()"},
        {"row added under a planted trigger", "INSERT INTO Log (Description) VALUES ('kept')", false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        // Each case gets a fresh connection from Connection(), so enabling views in one case does
        // not carry into the next.
        TAppDB::disconnectSQLDatabase();
        if (c.bViewsRun) {
            // Views are enabled on this connection only, as another program's connection might
            // have them, to show that load_extension inside a view is still refused.
            ASSERT_EQ(sqlite3_db_config(TAppDB::Connection(), SQLITE_DBCONFIG_ENABLE_VIEW, 1, nullptr),
                      SQLITE_OK);
        }
        try {
            ExecuteScript(TAppDB::Connection(), c.sSql);
            EXPECT_EQ(c.sRefusal, nullptr);
        } catch (const EDatabaseError& e) {
            ASSERT_NE(c.sRefusal, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.sRefusal), std::string::npos) << e.what();
        }
    }
    // The insert ran without the trigger aborting it, and Log keeps its seven columns, so the edit
    // of the schema table did not take effect.
    TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM Log WHERE Description = 'kept'");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Int(0), 1);
    EXPECT_EQ(Columns("Log").size(), 7u);
}

// A statement that would run for ever on the worker's connection (a damaged or enormous table) is stopped
// at the bound on one step, as a bound the worker reports and passes over.
TEST_F(AppDBTest, EndlessStatementStopsAtTheStepBound) {
    Open(4);
    TAppDB::disconnectSQLDatabase();
    // The connection is closed first so that the next one opens with the 200 ms bound on a single
    // step.
    TAppDB::BoundConnections({.iMaxStepMs = 200});
    try {
        // This recursive count never ends on its own; only the step bound stops it, and IsBound
        // marks the error as that bound.
        ExecuteScript(TAppDB::Connection(), "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                            "SELECT count(*) FROM n");
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsBound()) << e.what();
        EXPECT_NE(std::string(e.what()).find("(it ran longer than 200 ms)"), std::string::npos) << e.what();
    }
}

TEST(DatabaseValuesTest, BooleanTexts) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"Y", true},     {" y ", true}, {"t", true},  {"T", true}, {"yes", false},
                 {"true", false}, {"", false},   {"N", false}, {"1", false}};
    // As the cases show, Y and T are accepted in either case, with surrounding blanks ignored.
    // Whole words, digits and the empty text read false. Writing gives only Y or N.
    for (const auto& c : cases)
        EXPECT_EQ(StringToBoolean(c.text, TAppDB::cTrueWords), c.value) << '"' << c.text << '"';
    EXPECT_EQ(TAppDB::BooleanToString(false), "N");
    EXPECT_EQ(TAppDB::BooleanToString(true), "Y");
}

} // namespace
