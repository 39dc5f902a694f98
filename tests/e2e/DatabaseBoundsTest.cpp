#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "shell/ChildProcess.h"
#include "util/DateTime.h"

#include "copy/Md5Digest.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// The most memory the worker may take (its peak, with the sanitizers the tests run under, which keep freed
// memory for a while) while it passes over a damaged row or an endless statement of the user's database:
// about 90 MiB for a launch with a backup, up to some 260 MiB when SQLite compares an index key of
// cHugeText bytes, against more than 500 MiB before the worker bounded what it takes (a path of cHugeText
// bytes was copied into many strings and log lines).
constexpr long cMaxPeakResidentKiB = 320 * 1024;
// Root's log folder after such a launch: a few capped lines, where each line once held the whole text.
constexpr uintmax_t cMaxLogFolderBytes = 256 * 1024;
// The longest a launch of a few cycles may take here: a hang is killed at this point and fails the test.
constexpr int cLaunchSeconds = 120;
// A text far past the longest value the worker takes from its database (one mebibyte).
constexpr size_t cHugeText = 24 * 1024 * 1024;

uintmax_t FolderBytes(const std::string& sFolder) {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(sFolder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// The worker on the fixture's sandbox for a few cycles; a launch still running after cLaunchSeconds is
// killed.
TChildResult RunBoundedWorker(const TBackupFixtureState& backup) {
    return RunTestWorker(backup.db.sandbox, TBackupFixtureState::Knobs(4, 10), {}, cLaunchSeconds);
}

// The sqlite3 program writes into the user's database, as anyone with the user's rights could, so that this
// process never holds a long text.
void Plant(const std::string& sSql) {
    // The worker may hold the file a moment when a plant comes while it runs.
    const TChildResult planted =
        RunChild("/usr/bin/sqlite3", {"-cmd", ".timeout 10000", TAppDB::DatabasePath(), sSql}, {}, 60);
    ASSERT_EQ(planted.iExitCode, 0) << planted.sOutput;
}

// Due a minute before the fixture's own backup, so that the worker meets it first.
std::string DueBefore() {
    return "'" + DateTimeToISO(IncMilliSeconds(Now(), -60'000)) + "'";
}

// A second machine whose path is iLength bytes long, with an on-demand backup queued before the fixture's
// own.
void QueueBackupOfMachineWithPathOf(size_t iLength) {
    const std::string length = std::to_string(iLength - std::string("/Users/Shared/.vmx").size());
    const std::string sql =
        "INSERT INTO \"VirtualMachines\" (\"UUID.Bios\", \"Vmx\", \"Name\", \"Comment\", \"Deleted\") VALUES "
        "('56 4d', '/Users/Shared/' || substr(replace(hex(zeroblob(" +
        length + ")), '0', 'v'), 1, " + length +
        ") || '.vmx', 'Other', '', 'N'); "
        "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\") VALUES (" +
        DueBefore() + ", " + std::to_string(jtOnDemand) +
        ", (SELECT max(\"VMID\") FROM \"VirtualMachines\"));";
    Plant(sql);
}

void ExpectTheNextBackupRan(const TBackupFixtureState& backup) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsSuccess) << archive.Info;
    EXPECT_EQ(archive.SourcePath + "Win 10.vmx", backup.sVmx);
}

// A machine path the worker must not take: past the longest value it reads from its database (the read
// fails before the text is copied anywhere), or past the longest path the system takes (refused as
// damaged). Either way its queue entry goes with one capped line in root's log, the worker stays small and
// its log folder too, and the backup queued behind it runs.
TEST(DatabaseBoundsTest, OverlongMachinePathIsRefusedAndTheNextJobRuns) {
    const struct {
        size_t length;
        std::vector<std::string> line;
    } cases[] = {
        {cHugeText, {"Error: queue entry ", " cannot be read (", "too big", ", the entry is removed."}},
        {5000,
         {"Error: the machine 2 of queue entry ", " has a path longer than the system allows, the entry is "
                                                  "removed."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TBackupFixtureState backup;
        backup.QueueOnDemandBackup();
        ASSERT_NO_FATAL_FAILURE(QueueBackupOfMachineWithPathOf(c.length));
        const TChildResult run = RunBoundedWorker(backup);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput.substr(0, 4096);

        EXPECT_LT(run.PeakResidentKiB(), cMaxPeakResidentKiB);
        EXPECT_LT(FolderBytes(backup.db.sandbox.SystemLogPath()), cMaxLogFolderBytes);
        EXPECT_TRUE(HasLineWith(backup.WorkerLog(), c.line));
        ExpectTheNextBackupRan(backup);
    }
}

// A statement that never ends, planted where the worker's statements would set it off.
const std::string cEndless = "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                             "FROM n) SELECT x FROM n)";
// The columns of a planted queue entry.
const std::string cQueueColumns =
    "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\", \"ArchiveID\", "
    "\"ScheduleID\", \"TargetPath\") ";
const std::string cFixtureMachine = "(SELECT min(\"VMID\") FROM \"VirtualMachines\")";
// Rows far more than a user's queue ever holds, each naming its own machine that is gone.
constexpr int cGoneRows = 5000;

// What one who can write the user's database plants in front of a good backup, the line the worker's log
// must then hold (none: nothing to say, what was planted never runs), the cycles the launch may take until
// the good backup ran and the jobs of what was planted that ran, failed and recorded that for the user.
struct THostileCase {
    const char* sName;
    std::string sPlant;
    std::vector<std::string> line;
    int iCycles = 1;
    long iFailedJobs = 0;
};

// A text of iBytes bytes, each of them c, made by SQLite.
std::string PlantedText(size_t iBytes, char c) {
    const std::string bytes = std::to_string(iBytes);
    return "substr(replace(hex(zeroblob(" + bytes + " / 2 + 1)), '0', '" + c + "'), 1, " + bytes + ")";
}

std::vector<THostileCase> HostileCases() {
    const size_t huge = 100 * 1024 * 1024;
    const std::string gone = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                             std::to_string(cGoneRows) + ") " + cQueueColumns + "SELECT " + DueBefore();
    return {
        {"endless trigger on the removal of a queue entry",
         "CREATE TRIGGER \"Planted\" AFTER DELETE ON \"WorkQueue\" BEGIN " + cEndless + "; END",
         {}},
        {"endless trigger on a new log row",
         "CREATE TRIGGER \"Planted\" AFTER INSERT ON \"Log\" BEGIN " + cEndless + "; END",
         {}},
        {"trigger on a new log row that loads a library",
         "CREATE TRIGGER \"Planted\" AFTER INSERT ON \"Log\" BEGIN SELECT "
         "load_extension('/nonexistent/planted.so'); END",
         {}},
        {"queue entry with a target path of 100 MiB",
         cQueueColumns + "VALUES (" + DueBefore() + ", 2, " + cFixtureMachine + ", 0, 0, " +
             PlantedText(huge, 'v') + ")",
         {"Error: queue entry ", " cannot be read (", "too big", ", the entry is removed."}},
        // Due before every other row, and an index key: its removal builds the key. It once stopped every
        // cycle, at a cost of some 200 MiB more than the baseline.
        {"queue entry with a due time of 100 MiB",
         cQueueColumns + "VALUES (" + PlantedText(huge, '1') + ", 2, " + cFixtureMachine + ", 0, 0, '')",
         {"Queue entries removed because they hold a value longer than the database takes: 1."}},
        {"queue entries of machines that are gone",
         gone + ", 2, 100000 + x, 0, 0, '' FROM n",
         {"Queue entries removed because their machine does not exist: " + std::to_string(cGoneRows - 1) +
          "."}},
        // Every job type on an archive. The first one met runs, fails at once and records that for the
        // user; the good backup runs in the next cycle, where it once waited for a cycle per row.
        {"queue entries of an archive that is gone",
         gone + ", " + std::to_string(jtRestore) + " + x % 5, " + cFixtureMachine + ", 424242, 0, '' FROM n",
         {"Queue entries removed because their archive does not exist: " + std::to_string(cGoneRows - 1) +
          "."},
         2,
         1},
    };
}

// The worker's peak may exceed that of the same launch with nothing planted by this much at most: what a
// damaged row costs is a failed read, never the row's text.
constexpr long cHostileAllowanceKiB = 64 * 1024;
// The longest a launch of a cycle or two with a backup may take: a worker that waits out what was planted is
// killed at this point and fails the test.
constexpr int cOneMinute = 60;

// A launch of iCycles cycles with scheduled backups on (so that a scheduled one queued is taken; with
// bReuseFreedMemory its peak is what it holds at once, not what its cycles freed); the good
// backup queued must run in the cycle that meets what is in front of it, whatever that is.
TChildResult RunCycles(const TBackupFixtureState& backup, int iCycles, bool bReuseFreedMemory = false) {
    WriteFileText(backup.db.sandbox.UserAppSupportPath() + "generalSettings.ini",
                  "[General]\nconfig.version=1.0\nBackup.Enabled=true\n");
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(iCycles, 10);
    // A worker that runs what was planted ends a step at this bound soon, rather than at the test's limit.
    knobs.iStatementMs = 2000;
    knobs.bReuseFreedMemory = bReuseFreedMemory;
    return RunTestWorker(backup.db.sandbox, knobs, {}, cOneMinute);
}

// Nothing of the schema runs in the worker's statements, and a queue entry that cannot run is removed with
// one line (those of a gone machine or archive, or with a value past the bound, all at once): the good backup
// queued behind it runs in the same cycle, or the next one after a job that fails at once, within the
// launch's memory and with a small log.
TEST(DatabaseBoundsTest, PlantedSchemaAndDeadEntriesDoNotHoldUpTheNextBackup) {
    long baselineKiB = 0;
    {
        TBackupFixtureState clean;
        clean.QueueOnDemandBackup();
        const TChildResult run = RunCycles(clean, 1);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput.substr(0, 4096);
        ASSERT_NO_FATAL_FAILURE(ExpectTheNextBackupRan(clean));
        baselineKiB = run.PeakResidentKiB();
    }
    for (const THostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.sName);
        TBackupFixtureState backup;
        // Queued first: a row added after a planted index key of 100 MiB may compare with it and cost this
        // process that much memory.
        backup.QueueOnDemandBackup();
        ASSERT_NO_FATAL_FAILURE(Plant(c.sPlant));
        const TChildResult run = RunCycles(backup, c.iCycles);
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput.substr(0, 4096);

        ExpectTheNextBackupRan(backup);
        // Every entry went: the good backup was taken, not one planted in front of it.
        EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
        EXPECT_LT(run.PeakResidentKiB(), baselineKiB + cHostileAllowanceKiB) << "baseline " << baselineKiB;
        EXPECT_LT(FolderBytes(backup.db.sandbox.SystemLogPath()), cMaxLogFolderBytes);
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLineWith(backup.WorkerLog(), c.line));
        }
        const std::vector<std::string> rows = backup.LogRows();
        // The rows of a job's end that failed.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const std::string& row) { return row.starts_with("8,2,"); }),
                  c.iFailedJobs);
        EXPECT_FALSE(HasLineWith(backup.WorkerLog(), {"the cycle ends at"}));
        EXPECT_FALSE(HasLineWith(backup.WorkerLog(), {"the job failed at"}));
    }
}

// An expression whose every call costs seconds: it builds and searches texts of a mebibyte, where the bound
// on a statement's time never looks.
std::string CostlyTerms(int iTerms) {
    std::string sum;
    for (int i = 0; i < iTerms; ++i)
        sum += std::string(i ? " + " : "") +
               "length(replace(printf('%.*c', 1000000, 'a'), printf('%.*c', 500000, 'a') || 'b', 'x'))";
    return "(" + sum + ")";
}

// The log table made again with its description column declared so.
std::string RebuiltLog(const std::string& sDescription) {
    return "DROP TABLE \"Log\"; CREATE TABLE \"Log\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
           "\"BackupDateTime\" TEXT, \"VMID\" INTEGER, \"Process\" INTEGER, \"Status\" INTEGER, \"Level\" "
           "INTEGER, " +
           sDescription + ")";
}

// The queue table made again with this identifier and due time, and its rows kept.
std::string RebuiltQueue(const std::string& sIdentifier, const std::string& sDateTime,
                         const std::string& sOptions = "") {
    return "ALTER TABLE \"WorkQueue\" RENAME TO \"Kept\"; CREATE TABLE \"WorkQueue\" (" + sIdentifier +
           ", \"DateTime\" TEXT" + sDateTime +
           ", \"JobType\" INTEGER, \"VMID\" INTEGER, \"JobID\" INTEGER NOT NULL DEFAULT 0, \"ScheduleID\" "
           "INTEGER NOT NULL DEFAULT 0, \"ArchiveID\" INTEGER NOT NULL DEFAULT 0, \"TargetPath\" TEXT NOT "
           "NULL "
           "DEFAULT '')" +
           sOptions + "; INSERT INTO \"WorkQueue\" SELECT * FROM \"Kept\"; DROP TABLE \"Kept\"; ";
}

// What a user writes into the schema of their database, and whether the worker serves it then (the good
// backup queued behind runs in the same cycle) or refuses it (the file is left exactly as it is, with one
// line, until the user puts it right).
struct TSchemaCase {
    const char* sName;
    std::string sPlant;
    bool bRefused;
};

std::vector<TSchemaCase> SchemaCases() {
    const size_t huge = 100 * 1024 * 1024;
    const std::string hugeDue =
        cQueueColumns + "VALUES (" + PlantedText(huge, '1') + ", 2, " + cFixtureMachine + ", 0, 0, ''); ";
    return {
        {"an index of the user's on the target path, and a due entry whose target path is 100 MiB",
         "CREATE INDEX \"mine\" ON \"WorkQueue\" (\"TargetPath\"); " + cQueueColumns + "VALUES (" +
             DueBefore() + ", 2, " + cFixtureMachine + ", 0, 0, " + PlantedText(huge, 'v') + ")",
         false},
        {"a table named as the queue's second index, and a due time of 100 MiB",
         "DROP INDEX \"WorkQueue_VMID\"; CREATE TABLE \"WorkQueue_VMID\" (x); " + hugeDue, false},
        {"a CHECK of the log that costs seconds a row",
         RebuiltLog("\"Description\" TEXT CHECK (" + CostlyTerms(3) + " > 0)"), false},
        {"a due time declared UNIQUE, and a due time of 100 MiB",
         RebuiltQueue("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT", " UNIQUE") + hugeDue, true},
        {"a default of the log that costs seconds a row",
         RebuiltLog("\"Description\" TEXT DEFAULT (" + CostlyTerms(3) + ")"), true},
        {"a generated column of the log",
         RebuiltLog("\"Description\" TEXT GENERATED ALWAYS AS (" + CostlyTerms(3) + ")"), true},
        {"an index of the log on a costly expression",
         "CREATE INDEX \"e\" ON \"Log\" (" + CostlyTerms(3) + ")", true},
        {"a queue without row identifiers, and a due time of 100 MiB",
         RebuiltQueue("\"ID\" INTEGER PRIMARY KEY", "", " WITHOUT ROWID") +
             "INSERT INTO \"WorkQueue\" (\"ID\", \"DateTime\", \"JobType\", \"VMID\") VALUES (1000, " +
             PlantedText(huge, '1') + ", 2, " + cFixtureMachine + ")",
         true},
        {"a queue whose ID is no primary key, and a planted entry in front",
         RebuiltQueue("\"ID\" INTEGER", "") +
             "INSERT INTO \"WorkQueue\" (\"ID\", \"DateTime\", \"JobType\", \"VMID\", \"ArchiveID\") VALUES "
             "(2, " +
             DueBefore() + ", 2, " + cFixtureMachine + ", " + PlantedText(huge, '7') + ")",
         true},
        {"an endless view in place of the schedules",
         "ALTER TABLE \"Schedules\" RENAME TO \"Kept\"; CREATE VIEW \"Schedules\" AS SELECT * FROM \"Kept\" "
         "WHERE (" +
             cEndless + ") > 0",
         true},
        {"100,000 views",
         "PRAGMA writable_schema = ON; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
         "x < "
         "100000) INSERT INTO sqlite_schema (\"type\", \"name\", \"tbl_name\", \"rootpage\", \"sql\") SELECT "
         "'view', 'v' || x, 'v' || x, 0, 'CREATE VIEW v' || x || ' AS SELECT 1' FROM n; PRAGMA "
         "writable_schema = "
         "OFF; PRAGMA schema_version = 1000",
         true},
        // Within the count of objects, each statement within the limits, and together past the bound on
        // SQLite's memory by far: loading it fails at the bound.
        {"900 views of 90 KB each",
         "PRAGMA writable_schema = ON; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
         "x < 900) INSERT INTO sqlite_schema (\"type\", \"name\", \"tbl_name\", \"rootpage\", \"sql\") "
         "SELECT 'view', 'big' || x, 'big' || x, 0, 'CREATE VIEW big' || x || ' AS SELECT ''' || " +
             PlantedText(90'000, 'a') +
             " || '''' FROM n; PRAGMA writable_schema = OFF; PRAGMA schema_version = 1000",
         true},
        {"a CREATE statement of 100 MiB",
         "CREATE TABLE \"Long\" (x); PRAGMA writable_schema = ON; UPDATE sqlite_schema SET \"sql\" = 'CREATE "
         "TABLE \"Long\" (x DEFAULT ''' || " +
             PlantedText(huge, 'a') +
             " || ''')' WHERE \"name\" = 'Long'; PRAGMA writable_schema = OFF; PRAGMA schema_version = 1000",
         true},
    };
}

// How often the line said most often stands in the log.
size_t MostRepeats(const std::vector<std::string>& lines) {
    std::map<std::string, size_t> counts;
    size_t most = 0;
    for (const std::string& line : lines)
        most = std::max(most, ++counts[line]);
    return most;
}

// The most processor time a launch with something planted may take over the same launch with nothing
// planted.
constexpr long long cHostileCpuAllowanceMs = 10'000;

// Whatever a user writes into the schema, the worker either serves it, and the good backup queued behind
// what they planted runs in the same cycle, or refuses it and leaves the file exactly as it is with one line
// saying why, until the user puts it right: then the good backup runs in the next cycle. Either way its
// processor time, its memory and its log stay close to those of the same launch with nothing planted.
TEST(DatabaseBoundsTest, ASchemaIsServedWhereTheWorkerCanBoundItAndLeftAsItIsElse) {
    TChildResult baseline;
    {
        TBackupFixtureState clean;
        clean.QueueOnDemandBackup();
        baseline = RunCycles(clean, 2, true);
        ASSERT_EQ(baseline.iExitCode, 0) << baseline.sOutput.substr(0, 4096);
        ASSERT_NO_FATAL_FAILURE(ExpectTheNextBackupRan(clean));
    }
    for (const TSchemaCase& c : SchemaCases()) {
        SCOPED_TRACE(c.sName);
        TBackupFixtureState backup;
        backup.QueueOnDemandBackup();
        const std::string file = TAppDB::DatabasePath();
        TAppDB::disconnectSQLDatabase();
        fs::copy_file(file, file + ".kept");
        ASSERT_NO_FATAL_FAILURE(Plant(c.sPlant));
        const std::string planted = Md5OfFile(file);
        const TChildResult run = RunCycles(backup, 2, true);
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput.substr(0, 4096);
        EXPECT_LT(run.iCpuMs, baseline.iCpuMs + cHostileCpuAllowanceMs) << "baseline " << baseline.iCpuMs;
        EXPECT_LT(run.PeakResidentKiB(), baseline.PeakResidentKiB() + cHostileAllowanceKiB)
            << "baseline " << baseline.PeakResidentKiB();
        EXPECT_LT(FolderBytes(backup.db.sandbox.SystemLogPath()), cMaxLogFolderBytes);
        EXPECT_LE(MostRepeats(backup.WorkerLog()), 3u);
        if (!c.bRefused) {
            ExpectTheNextBackupRan(backup);
            EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
            continue;
        }
        TAppDB::disconnectSQLDatabase();
        EXPECT_EQ(Md5OfFile(file), planted);
        EXPECT_TRUE(
            HasLineWith(backup.WorkerLog(), {"the user's database is not used, its queue waits until it "
                                             "is put right: The database's schema is refused: "}));
        // The user puts it right; the next launch's first cycle runs the good backup.
        fs::rename(file + ".kept", file);
        const TChildResult next = RunCycles(backup, 1);
        EXPECT_EQ(next.iExitCode, 0) << next.sOutput.substr(0, 4096);
        ExpectTheNextBackupRan(backup);
    }
}

// A backup that waits in the copy of its big disk while duringCopy runs, then goes on; the launch's result.
const char* const cStalledDisk = "Big-flat.vmdk";

TChildResult RunBackupThatWaitsInItsCopy(const TBackupFixtureState& backup,
                                         const std::function<void()>& duringCopy) {
    backup.QueueOnDemandBackup();
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(3, 10);
    knobs.sStallFile = cStalledDisk;
    knobs.sStallRelease = backup.db.sandbox.Base() + "/release";
    TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
    EXPECT_TRUE(HoldsWithin(
        [&] {
            const int id = backup.LastArchiveID();
            return id > 0 && TAppDB::BARecordforArchiveID(id).ProcessingFile == cStalledDisk;
        },
        cOneMinute));
    TAppDB::disconnectSQLDatabase();
    duringCopy();
    WriteFileText(knobs.sStallRelease, "");
    TChildResult result;
    if (!worker.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(cOneMinute)))
        return result;
    result.iExitCode = worker.Wait();
    result.iCpuMs = worker.CpuMilliseconds();
    return result;
}

// A costly index planted while a backup copies a machine is refused before any statement runs on it: the
// backup ends at its next statement (it can record nothing in a refused file) within the time of the same
// backup with nothing planted, and once the user takes the index away the next backup runs.
TEST(DatabaseBoundsTest, ACostlyIndexPlantedWhileABackupCopiesNeverRuns) {
    TSampleMachine vm = StandardSampleMachine("Win 10");
    vm.disks.push_back({"scsi0:1", "Big.vmdk", sdkMonolithicFlat, 1, size_t{8} << 20});
    long long baselineCpuMs = 0;
    {
        TBackupFixtureState clean(vm);
        const TChildResult run = RunBackupThatWaitsInItsCopy(clean, [] {});
        ASSERT_EQ(run.iExitCode, 0);
        ExpectTheNextBackupRan(clean);
        baselineCpuMs = run.iCpuMs;
    }
    TBackupFixtureState backup(vm);
    const TChildResult run = RunBackupThatWaitsInItsCopy(
        backup, [] { Plant("CREATE INDEX \"e\" ON \"Log\" (" + CostlyTerms(3) + ")"); });
    EXPECT_EQ(run.iExitCode, 0);
    EXPECT_LT(run.iCpuMs, baselineCpuMs + cHostileCpuAllowanceMs) << "baseline " << baselineCpuMs;
    EXPECT_TRUE(
        HasLineWith(backup.WorkerLog(), {"The database's schema is refused: ", "is on an expression"}));
    EXPECT_LE(MostRepeats(backup.WorkerLog()), 3u);

    Plant("DROP INDEX \"e\"");
    backup.QueueOnDemandBackup();
    const TChildResult next = RunCycles(backup, 2);
    EXPECT_EQ(next.iExitCode, 0) << next.sOutput.substr(0, 4096);
    ExpectTheNextBackupRan(backup);
}

} // namespace
