/*
 * Tests the WorkQueue table through TAppDB: adding jobs for a machine given by its path, picking
 * the next due job, reading and deleting rows by identifier, and clearing rows whose machine,
 * archive or values can no longer be used. SetUp registers two machines so the one under test has
 * identifier 2. InsertRow writes rows directly to build queues that AddVMJobToQueue would never
 * produce. Most checks compare the value returned, the identifiers left in the table and the log
 * lines written since a recorded position. Several tests reconnect under bounds set through
 * BoundConnections.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBBackupStatus.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "log/LogWriter.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The quotes and the apostrophe in the path check that it is handled as data. cVmxLog is the form
// in which the log lines quote it.
const std::string cVmx = "/vms/Mail \"01\"; it's.vmwarevm/Mail.vmx";
const std::string cVmxLog = "The VM \"" + cVmx + "\"";

class AppDBWorkQueueTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    const TDateTime start = EncodeDateTime({2024, 3, 1, 10, 0, 0, 500});

    // The machine under test is number 2, so a lookup cannot pass by luck.
    void SetUp() override {
        TAppDB::AddVirtualMachine("u1", "/vms/Other.vmx", "Other", false);
        TAppDB::AddVirtualMachine("u2", cVmx, "Mail", false);
    }

    long long QueueSize() const { return db.QueryInt("SELECT count(*) FROM \"WorkQueue\""); }

    // Inserts a row as a damaged or hand-made queue may hold it; nullptr stands for NULL.
    int64_t InsertRow(const char* sDateTime, int64_t iJobType, int64_t iArchiveID = 0,
                      int64_t iVMID = 2) const {
        TSqlStatement q(TAppDB::Connection(),
                        "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\", "
                        "\"ArchiveID\") VALUES (?1, ?2, ?3, ?4)");
        if (sDateTime)
            q.Bind(1, std::string(sDateTime));
        else
            q.BindNull(1);
        q.Bind(2, iJobType).Bind(3, iVMID).Bind(4, iArchiveID).Execute();
        // Returns the largest identifier, which is the row just inserted as long as identifiers
        // rise.
        return db.QueryInt("SELECT max(\"ID\") FROM \"WorkQueue\"");
    }

    // Identifiers come back in ascending order, so expected lists are sorted before they are
    // compared.
    std::vector<int64_t> RemainingIDs() const {
        std::vector<int64_t> ids;
        TSqlStatement q(TAppDB::Connection(), "SELECT \"ID\" FROM \"WorkQueue\" ORDER BY \"ID\"");
        while (q.Step())
            ids.push_back(q.Int(0));
        return ids;
    }
};

TEST_F(AppDBWorkQueueTest, EachJobTypeStoresItsOwnColumns) {
    // The stored target keeps its leading and trailing blanks, while the log lines show it
    // trimmed.
    const std::string target = "  /Volumes/Restore 'here'  ";
    const struct {
        TJobType type;
        const char* logLine; // after the adding line; nullptr: none
        int jobID, scheduleID, archiveID;
        std::string targetPath;
    } cases[] = {
        {jtBackup, "Scheduled Job 5 for backup.", 5, 3, 0, target},
        {jtOnDemand, "Scheduled Job 5 for on Demand Backup.", 0, 0, 0, target},
        {jtRestore, "Scheduled Job 5 for restoring to /Volumes/Restore 'here'", 0, 0, 9, target},
        {jtDelete, "Scheduled Job 5 for deletion.", 0, 0, 9, ""},
        {jtRestoreRunning, "Scheduled Job 5 for restoring to /Volumes/Restore 'here'", 0, 0, 9, target},
        {jtZip, "Scheduled Job 5 for zipping.", 0, 0, 9, ""},
        {jtUnZip, "Scheduled Job 5 for unzipping.", 0, 0, 9, ""},
        {jtUndefined, nullptr, 0, 0, 0, ""},
        {static_cast<TJobType>(8), nullptr, 0, 0, 0, ""},
        {static_cast<TJobType>(-1), nullptr, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        db.Exec("DELETE FROM \"WorkQueue\"");
        const size_t logBefore = db.DbLog().size();
        // Every type gets the same arguments: job 5, archive 9 and schedule 3. The type decides
        // what is stored. A backup keeps the job and schedule, archive jobs keep the archive, and
        // restores also keep the target; everything else is stored as 0 or empty.
        TAppDB::AddVMJobToQueue(cVmx, 5, 9, 3, target, c.type, start);

        std::vector<std::string> expected = {"Adding Job 5 to queue for Archive 9 for " + cVmx};
        if (c.logLine)
            expected.push_back(c.logLine);
        const auto log = db.DbLog();
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(logBefore), log.end()), expected);

        // Types 0, 8 and -1 log only the adding line and store no row.
        if (!c.logLine) {
            EXPECT_EQ(QueueSize(), 0);
            continue;
        }
        ASSERT_EQ(QueueSize(), 1);
        const TWorkQueueRecord rec =
            TAppDB::WorkQueueRecordForID(static_cast<int>(db.QueryInt("SELECT \"ID\" FROM \"WorkQueue\"")));
        EXPECT_EQ(rec.ScheduledDateTime, "2024-03-01T10:00:00.500");
        EXPECT_EQ(rec.JobType, static_cast<int>(c.type));
        EXPECT_EQ(rec.VMID, 2);
        EXPECT_EQ(rec.JobID, c.jobID);
        EXPECT_EQ(rec.ScheduleID, c.scheduleID);
        EXPECT_EQ(rec.ArchiveID, c.archiveID);
        EXPECT_EQ(rec.sTargetPath, c.targetPath);
    }
}

TEST_F(AppDBWorkQueueTest, JobsOnAnArchiveNeedOne) {
    const struct {
        TJobType type;
        const char* scheduled;
        const char* missing;
    } cases[] = {
        {jtDelete, "Scheduled Job 0 for deletion.",
         " cannot be deleted as an archiveID is missing, AddVMToQueue."},
        {jtZip, "Scheduled Job 0 for zipping.",
         " cannot be zipped as an archiveID is missing, AddVMToQueue."},
        {jtUnZip, "Scheduled Job 0 for unzipping.",
         " cannot be unzipped as an archiveID is missing, AddVMToQueue."},
        {jtRestore, "Scheduled Job 0 for restoring to /Volumes/R",
         " cannot be restored as an archiveID is missing, AddVMToQueue."},
        {jtRestoreRunning, "Scheduled Job 0 for restoring to /Volumes/R",
         " cannot be restored as an archiveID is missing, AddVMToQueue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const size_t logBefore = db.DbLog().size();
        // Archive 0 counts as no archive. Each archive job logs the adding and scheduling lines,
        // then refuses with a third line.
        TAppDB::AddVMJobToQueue(cVmx, 0, 0, 0, "/Volumes/R", c.type, start);
        const auto log = db.DbLog();
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(logBefore), log.end()),
                  (std::vector<std::string>{"Adding Job 0 to queue for Archive 0 for " + cVmx, c.scheduled,
                                            cVmxLog + c.missing}));
        EXPECT_EQ(QueueSize(), 0);
    }
    // Only a zero is missing; backups need no archive at all.
    TAppDB::AddVMJobToQueue(cVmx, 0, -4, 0, "", jtDelete, start);
    TAppDB::AddVMJobToQueue(cVmx, 0, 0, 0, "", jtOnDemand, start);
    TAppDB::AddVMJobToQueue(cVmx, 1, 0, 1, "", jtBackup, start);
    EXPECT_EQ(QueueSize(), 3);
    // Type 4 is the deletion row, and its negative archive number is stored as given.
    EXPECT_EQ(db.QueryInt("SELECT \"ArchiveID\" FROM \"WorkQueue\" WHERE \"JobType\" = 4"), -4);
}

TEST_F(AppDBWorkQueueTest, UnknownMachineAddsNothingWhateverTheType) {
    for (int type = 0; type <= 8; ++type) {
        const size_t logBefore = db.DbLog().size();
        // The path differs from the registered one only in case, so no machine matches. Every
        // type, including unknown ones, logs the adding line and the not-found line.
        TAppDB::AddVMJobToQueue("/vms/mail.vmwarevm/Mail.vmx", 0, 7, 0, "", static_cast<TJobType>(type),
                                start);
        const auto log = db.DbLog();
        ASSERT_EQ(log.size(), logBefore + 2) << type;
        EXPECT_EQ(log.back(),
                  "The VM \"/vms/mail.vmwarevm/Mail.vmx\" is not found in our database, AddVMToQueue.");
    }
    EXPECT_EQ(QueueSize(), 0);
}

// One hand-made queue row. By default it sits on archive 0 and machine 2.
struct TQueueRow {
    const char* dateTime; // nullptr: NULL
    int64_t jobType;
    int64_t archiveID = 0;
    int64_t vmid = 2;
};

// One pickup scenario: the rows in insertion order, whether scheduled backups may run, and which
// row is picked and which remain.
struct TPickupCase {
    const char* name;
    std::vector<TQueueRow> rows;
    bool backupEnabled;
    int picked;                 // index into rows, -1 for none
    std::vector<int> remaining; // indexes into rows
    size_t removedLines;        // rows that can never run, one log line each
};

TEST_F(AppDBWorkQueueTest, PickupTakesTheFirstDueRowItMayRun) {
    // Every case compares against 10:00:01 on the rows' day, so a row due exactly then is not yet
    // due.
    const TDateTime now = EncodeDateTime({2024, 3, 1, 10, 0, 1, 0});
    // Rows are read by due time, then by identifier. Reading stops at the first row not yet due,
    // so a text that sorts after it, such as one with X in place of T, is never reached and stays.
    // Rows that can never run are removed with one line each, while a due scheduled backup (type
    // 1) goes silently when backups are disabled. Rows at or before the cut-off in their case's
    // name are passed over but kept.
    const std::vector<TPickupCase> cases = {
        {"due row before a row not yet due",
         {{"2024-03-01T09:00:00.000", 2}, {"2024-03-01T11:00:00.000", 3}},
         true,
         0,
         {0, 1},
         0},
        {"earlier due time wins over insertion order",
         {{"2024-03-01T10:00:00.000", 3}, {"2024-03-01T09:59:59.999", 2}},
         true,
         1,
         {0, 1},
         0},
        {"equal times: the older row first",
         {{"2024-03-01T09:00:00.000", 4}, {"2024-03-01T09:00:00.000", 6}},
         true,
         0,
         {0, 1},
         0},
        {"due exactly now is not due", {{"2024-03-01T10:00:01.000", 2}}, true, -1, {0}, 0},
        {"a row not yet due hides the rows behind it",
         {{"2024-03-01T11:00:00.000", 2}, {"2024-03-01X not a time", 2}},
         true,
         -1,
         {0, 1},
         0},
        {"scheduled backup due in an hour", {{"2024-03-01T11:00:01.000", 1}}, false, -1, {0}, 0},
        {"type 0 never runs and goes; the search still ends at the row it takes",
         {{"2024-03-01T09:00:00.000", 0}, {"not a time", 0}, {"2024-03-01T09:30:00.000", 4}},
         true,
         2,
         {1, 2},
         1},
        {"on or before 1999-09-09 is never due",
         {{"1999-09-09T00:00:00.000", 2}, {"1990-01-01T00:00:00.000", 3}, {"2024-03-01T09:00:00.000", 4}},
         true,
         2,
         {0, 1, 2},
         0},
        {"just after 1999-09-09 is due", {{"1999-09-09T00:00:00.001", 2}}, true, 0, {0}, 0},
        {"unknown types go",
         {{"2024-03-01T08:00:00.000", 8}, {"2024-03-01T08:30:00.000", -2}, {"2024-03-01T09:00:00.000", 7}},
         true,
         2,
         {2},
         2},
        {"an unknown type goes before it is due",
         {{"2024-03-01T11:00:00.000", 99}, {"2024-03-01T12:00:00.000", 2}},
         true,
         -1,
         {1},
         1},
        {"a type that would wrap to a known one goes",
         {{"2024-03-01T08:00:00.000", (int64_t{1} << 32) + 2}, {"2024-03-01T09:00:00.000", 6}},
         true,
         1,
         {1},
         1},
        {"numbers beyond an identifier's range go",
         {{"2024-03-01T08:00:00.000", 4, (int64_t{1} << 32) + 1},
          {"2024-03-01T08:10:00.000", 3, -(int64_t{1} << 40)},
          {"2024-03-01T08:20:00.000", 2, 0, (int64_t{1} << 31)},
          {"2024-03-01T09:00:00.000", 4, 7}},
         true,
         3,
         {3},
         3},
        {"enabled: a due scheduled backup is taken",
         {{"2024-03-01T08:00:00.000", 1}, {"2024-03-01T09:00:00.000", 4}},
         true,
         0,
         {0, 1},
         0},
        {"disabled: the scheduled backup is dropped and the request behind it taken",
         {{"2024-03-01T08:00:00.000", 1}, {"2024-03-01T09:00:00.000", 4}},
         false,
         1,
         {1},
         0},
        {"disabled: a request in front stops the scan before the scheduled backup",
         {{"2024-03-01T08:00:00.000", 4}, {"2024-03-01T09:00:00.000", 1}},
         false,
         0,
         {0, 1},
         0},
        {"disabled: every due scheduled backup dropped, the later one kept",
         {{"2024-03-01T08:00:00.000", 1}, {"2024-03-01T09:00:00.000", 1}, {"2024-03-01T11:00:00.000", 1}},
         false,
         -1,
         {2},
         0},
        {"malformed due times go",
         {{nullptr, 2}, {"", 4}, {"2000-13-01T00:00:00.000", 2}, {"2024-03-01T09:00:00.000", 5}},
         true,
         3,
         {3},
         3},
    };
    for (const TPickupCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.Exec("DELETE FROM \"WorkQueue\"");
        std::vector<int64_t> ids;
        for (const TQueueRow& row : c.rows)
            ids.push_back(InsertRow(row.dateTime, row.jobType, row.archiveID, row.vmid));
        const size_t logBefore = db.DbLog().size();

        // The expected pick is the identifier of the row at index picked, or -1 when no row is
        // picked.
        EXPECT_EQ(TAppDB::HasJobQueuedAt(c.backupEnabled, now), c.picked < 0 ? -1 : ids[c.picked]);

        std::vector<int64_t> remaining;
        for (const int i : c.remaining)
            remaining.push_back(ids[i]);
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(RemainingIDs(), remaining);
        const auto log = db.DbLog();
        // Only removal lines may appear, one per row that can never run; kept rows and dropped
        // backups log nothing.
        const auto removed =
            std::count_if(log.begin() + static_cast<long>(logBefore), log.end(),
                          [](const std::string& l) { return l.ends_with(", the entry is removed."); });
        EXPECT_EQ(static_cast<size_t>(removed), c.removedLines);
        EXPECT_EQ(log.size() - logBefore, c.removedLines);
        // What goes is gone for good: the next search finds the same row and logs nothing more.
        EXPECT_EQ(TAppDB::HasJobQueuedAt(c.backupEnabled, now), c.picked < 0 ? -1 : ids[c.picked]);
        EXPECT_EQ(db.DbLog().size(), log.size());
    }
}

// Rows of machines that are gone go all at once with one line that counts them; the others stay, and a
// second pass finds nothing more to say.
TEST_F(AppDBWorkQueueTest, EntriesOfGoneMachinesGoAtOnceWithOneLine) {
    // Machine 2 exists, but 0, 3 and 42 do not, so three rows go with a single counting line.
    const int64_t kept = InsertRow("2024-03-01T09:00:00.000", jtOnDemand);
    for (const int64_t vmid : {0, 3, 42})
        InsertRow("2024-03-01T08:00:00.000", jtOnDemand, 0, vmid);
    const size_t logBefore = db.DbLog().size();
    TAppDB::RemoveEntriesOfGoneMachines();
    EXPECT_EQ(RemainingIDs(), std::vector<int64_t>{kept});
    EXPECT_EQ(db.DbLogSince(logBefore),
              std::vector<std::string>{"Queue entries removed because their machine does not exist: 3."});
    TAppDB::RemoveEntriesOfGoneMachines();
    EXPECT_EQ(db.DbLog().size(), logBefore + 1);
}

// Rows of a job on an archive that is gone go the same way; a job that needs no archive stays whatever its
// archive number, and so does one whose archive is there.
TEST_F(AppDBWorkQueueTest, EntriesOfGoneArchivesGoAtOnceWithOneLine) {
    db.Exec("INSERT INTO \"BackupArchive\" (\"ID\") VALUES (5)");
    std::vector<int64_t> kept;
    // Only archive 5 exists. Backup and on-demand rows on the missing archive 77 stay. For each of
    // the five types from restore to unzip, the row on archive 5 stays and the one on 77 goes. The
    // zip row on archive 0 goes too, six rows in all.
    for (const int type : {jtBackup, jtOnDemand})
        kept.push_back(InsertRow("2024-03-01T08:00:00.000", type, 77));
    for (int type = jtRestore; type <= jtUnZip; ++type) {
        kept.push_back(InsertRow("2024-03-01T08:00:00.000", type, 5));
        InsertRow("2024-03-01T08:00:00.000", type, 77);
    }
    InsertRow("2024-03-01T08:00:00.000", jtZip, 0);
    const size_t logBefore = db.DbLog().size();
    TAppDB::RemoveEntriesOfGoneArchives();
    EXPECT_EQ(RemainingIDs(), kept);
    EXPECT_EQ(db.DbLogSince(logBefore),
              std::vector<std::string>{"Queue entries removed because their archive does not exist: 6."});
    TAppDB::RemoveEntriesOfGoneArchives();
    EXPECT_EQ(db.DbLog().size(), logBefore + 1);
}

// A value past the bound on the connection in the search's columns (the due time and the machine are index
// keys too) fails the search, and the plain removal of that row by itself: all such rows go at once with one
// line, whichever meets the first, the table's own indexes (a user's among them) are there again as they
// were, and the search finds the due row behind them. A row whose values are each within the bound, but not
// all together, is read as any other.
TEST_F(AppDBWorkQueueTest, RowsWithAValuePastTheBoundGoAndTheDueRowBehindIsFound) {
    // Texts of the length: digits that sort first, letters where the column would turn digits into a number.
    const auto text = [](char c, int iLength) {
        // text(c, n) yields n copies of c: the hex of n zero bytes is 2n zeros, each is replaced
        // by c, and the result is cut to n. For example, text('v', 3) gives vvv.
        return "substr(replace(hex(zeroblob(" + std::to_string(iLength) + ")), '0', '" + std::string(1, c) +
               "'), 1, " + std::to_string(iLength) + ")";
    };
    // 100000 bytes is past the 65536-byte bound set below.
    const auto past = [&](char c) { return text(c, 100000); };
    const std::string columns = "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\", "
                                "\"TargetPath\") VALUES ";
    const std::string removed =
        "Queue entries removed because they hold a value longer than the database takes: 3.";
    // Each index with its columns, their collations and their order.
    const std::string indexes =
        "SELECT group_concat(\"i\".\"name\" || ' ' || \"k\".\"name\" || ' ' || \"k\".\"coll\" || ' ' || "
        "\"k\".\"desc\", '; ') FROM pragma_index_list('WorkQueue') AS \"i\", "
        "pragma_index_xinfo(\"i\".\"name\") "
        "AS \"k\" WHERE \"k\".\"key\"";
    // Whichever meets the rows first: the search, or the removal of one of them by itself.
    for (const bool bRemovalFirst : {false, true}) {
        SCOPED_TRACE(bRemovalFirst ? "removal first" : "search first");
        TAppDB::disconnectSQLDatabase();
        TAppDB::BoundConnections({});
        db.Exec("DELETE FROM \"WorkQueue\"");
        // Three rows each hold one value past the bound: the due time (digits, which sort before
        // every real time), the machine and the target path.
        db.Exec(columns + "(" + past('1') + ", 2, 2, '')");
        const int64_t first = db.QueryInt("SELECT max(\"ID\") FROM \"WorkQueue\"");
        db.Exec(columns + "('2024-03-01T08:00:00.000', 2, " + past('v') + ", '')");
        db.Exec(columns + "('2024-03-01T08:30:00.000', 2, 2, " + past('v') + ")");
        // Each part is 40000 bytes, within the bound alone but not together. The row is read like
        // any other, and it goes because its text job type reads as 0.
        db.Exec(columns + "('2024-03-01T08:45:00.000' || " + text('v', 40000) + ", " + text('v', 40000) +
                ", 2, '')");
        const int64_t together = db.QueryInt("SELECT max(\"ID\") FROM \"WorkQueue\"");
        const int64_t due = InsertRow("2024-03-01T09:00:00.000", jtOnDemand);
        const int64_t later = InsertRow("2024-03-01T11:00:00.000", jtOnDemand);
        // A user's own index, with quotes in its name, a collation and descending order, must come
        // back exactly as it was.
        db.Exec("CREATE INDEX IF NOT EXISTS \"planted \"\"one\"\"\" ON \"WorkQueue\" (\"TargetPath\" COLLATE "
                "NOCASE DESC)");
        const std::string before = db.QueryText(indexes);
        TAppDB::disconnectSQLDatabase();
        // Reconnecting puts the 65536-byte bound on the connection for everything that follows.
        TAppDB::BoundConnections({.iMaxValueBytes = 65536});
        const size_t logBefore = db.DbLog().size();
        std::vector<std::string> lines = {removed};
        if (bRemovalFirst) {
            // Deleting the first row by itself must succeed and take the other two rows past the
            // bound with it, logging the same counting line.
            EXPECT_TRUE(TAppDB::DeleteWorkQueueRecordByID(first));
        }

        EXPECT_EQ(TAppDB::HasJobQueuedAt(true, EncodeDateTime({2024, 3, 1, 10, 0, 0, 0})), due);
        EXPECT_EQ(RemainingIDs(), (std::vector<int64_t>{due, later}));
        lines.push_back("Queue entry " + std::to_string(together) +
                        " has the job type 0, which never runs, the entry is removed.");
        EXPECT_EQ(db.DbLogSince(logBefore), lines);
        EXPECT_EQ(db.QueryText(indexes), before);
        // The file must still pass SQLite's own consistency check after the removal.
        EXPECT_EQ(db.QueryText("PRAGMA integrity_check"), "ok");
    }
}

// A due time a few bytes within the bound on a value, which a user's program writes as any other: its row
// is read and goes as one whose due time cannot be read, and the due row behind it is found. Sorted whole,
// with its row's identifier, it would be past the bound and stop every search at it.
TEST_F(AppDBWorkQueueTest, DueTimeJustWithinTheBoundGoesAndTheDueRowBehindIsFound) {
    const int bound = TDatabaseBounds{}.iMaxValueBytes;
    // 23 is the length of the due-time text the padding is appended to, so the value ends 4 bytes
    // short of the bound.
    const std::string padding = std::to_string(bound - 4 - 23);
    db.Exec("INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\") VALUES "
            "('2024-03-01T08:00:00.000' || substr(replace(hex(zeroblob(" +
            padding + ")), '0', 'v'), 1, " + padding + "), 2, 2)");
    ASSERT_EQ(db.QueryInt("SELECT max(length(\"DateTime\")) FROM \"WorkQueue\""), bound - 4);
    const int64_t unreadable = db.QueryInt("SELECT max(\"ID\") FROM \"WorkQueue\"");
    const int64_t due = InsertRow("2024-03-01T09:00:00.000", jtOnDemand);
    const int64_t later = InsertRow("2024-03-01T11:00:00.000", jtOnDemand);
    TAppDB::disconnectSQLDatabase();
    TAppDB::BoundConnections({});
    const size_t logBefore = db.DbLog().size();
    const TDateTime now = EncodeDateTime({2024, 3, 1, 10, 0, 0, 0});

    EXPECT_EQ(TAppDB::HasJobQueuedAt(true, now), due);
    EXPECT_EQ(RemainingIDs(), (std::vector<int64_t>{due, later}));
    // One line for the removal, the due time in it shortened so that the line names the entry and says what
    // became of it.
    const std::vector<std::string> lines = db.DbLogSince(logBefore);
    ASSERT_EQ(lines.size(), 1u);
    // The line is kept within cMaxLogMessageBytes by shortening the due time inside it, marked
    // with "...". The start and the ending that name the entry stay intact.
    EXPECT_LE(lines[0].size(), cMaxLogMessageBytes) << lines[0].substr(0, 200);
    EXPECT_TRUE(lines[0].starts_with("Unable to read the due time \"2024-03-01T08:00:00.000v"))
        << lines[0].substr(0, 200);
    EXPECT_TRUE(lines[0].ends_with("...\" of queue entry " + std::to_string(unreadable) +
                                   " in HasJobQueued, the entry is removed."))
        << lines[0].substr(lines[0].size() - std::min<size_t>(lines[0].size(), 200));
    // A second search picks the same row and writes nothing, so the unreadable row is gone for
    // good.
    EXPECT_EQ(TAppDB::HasJobQueuedAt(true, now), due);
    EXPECT_EQ(db.DbLog().size(), logBefore + 1);
}

TEST_F(AppDBWorkQueueTest, IdentifiersAreReadWithAllTheirBits) {
    // 2^40 + 3 needs more than 32 bits. The search, the record read and the delete must all keep
    // it whole.
    const int64_t big = (int64_t{1} << 40) + 3;
    db.Exec(
        "INSERT INTO \"WorkQueue\" (\"ID\", \"DateTime\", \"JobType\", \"VMID\", \"ArchiveID\") VALUES (" +
        std::to_string(big) + ", '2024-03-01T09:00:00.000', 4, 2, 5)");
    const int64_t id = TAppDB::HasJobQueuedAt(true, EncodeDateTime({2024, 3, 1, 10, 0, 0, 0}));
    EXPECT_EQ(id, big);
    EXPECT_EQ(TAppDB::WorkQueueRecordForID(id).ArchiveID, 5);
    TAppDB::DeleteWorkQueueRecordByID(id);
    EXPECT_EQ(QueueSize(), 0);
    EXPECT_TRUE(db.DbLog().empty());
    // A number changed after the search is still refused when the row is read.
    db.Exec("INSERT INTO \"WorkQueue\" (\"ID\", \"DateTime\", \"JobType\", \"VMID\", \"ArchiveID\") VALUES "
            "(7, '2024-03-01T09:00:00.000', 4, 2, 4294967301)");
    // 4294967301 is 2^32 + 5, which cut to 32 bits would read as archive 5. The read refuses it,
    // giving ID -1 and one log line.
    EXPECT_EQ(TAppDB::WorkQueueRecordForID(7).ID, -1);
    EXPECT_EQ(
        db.DbLog().back(),
        "Queue entry 7 holds the archive number 4294967301, which is out of range in WorkQueueRecordForID");
}

TEST_F(AppDBWorkQueueTest, PickupComparesWithTheClock) {
    // 3,600,000 ms is one hour ahead, so HasJobQueued, which uses the current clock, finds
    // nothing. The second row is due one second in the past.
    TAppDB::AddVMJobToQueue(cVmx, 1, 0, 1, "", jtBackup, IncMilliSeconds(Now(), 3'600'000));
    EXPECT_EQ(TAppDB::HasJobQueued(true), -1);
    TAppDB::AddVMJobToQueue(cVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), -1000));
    const int id = TAppDB::HasJobQueued(true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(TAppDB::WorkQueueRecordForID(id).JobType, jtOnDemand);
}

TEST_F(AppDBWorkQueueTest, RowsAreReadAndRemovedByIdentifier) {
    TAppDB::AddVMJobToQueue(cVmx, 0, 4, 0, "/Users/anna/Restored \"vm\";\n", jtRestore, start);
    const int id = static_cast<int>(db.QueryInt("SELECT \"ID\" FROM \"WorkQueue\""));
    const TWorkQueueRecord rec = TAppDB::WorkQueueRecordForID(id);
    EXPECT_EQ(rec.ID, id);
    EXPECT_EQ(rec.sTargetPath, "/Users/anna/Restored \"vm\";\n");
    EXPECT_EQ(rec.ArchiveID, 4);
    const size_t logBefore = db.DbLog().size();

    // Deleting an existing row logs nothing.
    TAppDB::DeleteWorkQueueRecordByID(id);
    EXPECT_EQ(QueueSize(), 0);
    EXPECT_EQ(db.DbLog().size(), logBefore);

    // A missing row gives ID -1 with zero and empty fields. The second delete then logs that it
    // could not find the row.
    const TWorkQueueRecord none = TAppDB::WorkQueueRecordForID(id);
    EXPECT_EQ(none.ID, -1);
    EXPECT_EQ(none.ScheduledDateTime, "");
    EXPECT_EQ(none.JobType, 0);
    EXPECT_EQ(none.VMID, 0);
    EXPECT_EQ(none.ArchiveID, 0);
    EXPECT_EQ(none.sTargetPath, "");
    TAppDB::DeleteWorkQueueRecordByID(id);
    const auto log = db.DbLog();
    EXPECT_EQ(
        std::vector<std::string>(log.end() - 2, log.end()),
        (std::vector<std::string>{"Unable to find ID for " + std::to_string(id) + " in WorkQueueRecordForID",
                                  "Unable to delete record as could not find ID for " + std::to_string(id) +
                                      " in DeleteWorkQueueRecordByID"}));
}

TEST_F(AppDBWorkQueueTest, DeleteListSkipsIdentifiersBelowOne) {
    const int64_t a = InsertRow("2024-03-01T08:00:00.000", 2);
    const int64_t b = InsertRow("2024-03-01T09:00:00.000", 3);
    const int64_t c = InsertRow("2024-03-01T10:00:00.000", 4);
    // 0 and -2 are skipped without a line. 99 and 98 are tried, and each logs a line in list
    // order.
    ProcessDeleteJobList({c, 0, -2, 99, a, 98});
    EXPECT_EQ(RemainingIDs(), std::vector<int64_t>{b});
    EXPECT_EQ(db.DbLog(),
              (std::vector<std::string>{
                  "Unable to delete record as could not find ID for 99 in DeleteWorkQueueRecordByID",
                  "Unable to delete record as could not find ID for 98 in DeleteWorkQueueRecordByID"}));
}

TEST_F(AppDBWorkQueueTest, StatusRecordsByIdentifier) {
    // 7 and 9 are among the status rows the upgrades add, and 10 is past the nine rows, so it is
    // missing and logged.
    EXPECT_EQ(TAppDB::StatusRecordByID(7).Description, "Imported");
    const TBackupStatusRecord nine = TAppDB::StatusRecordByID(9);
    EXPECT_EQ(nine.ID, 9);
    EXPECT_EQ(nine.Description, "Decompressed");
    EXPECT_EQ(TAppDB::StatusRecordByID(1).ID, 1);
    EXPECT_TRUE(db.DbLog().empty());

    const TBackupStatusRecord none = TAppDB::StatusRecordByID(10);
    EXPECT_EQ(none.ID, -1);
    EXPECT_EQ(none.Description, "");
    EXPECT_EQ(db.DbLog(), (std::vector<std::string>{"Unable to find ID for 10 in StatusRecordByID"}));
}

} // namespace
