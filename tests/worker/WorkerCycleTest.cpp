#include "tests/support/DatabaseSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"
#include "worker/run/InterruptedJobs.h"
#include "worker/run/ProcessJobs.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

class WorkerCycleTest : public ::testing::Test {
public:
    TDatabaseFixtureState db;
    const std::string vmx = "/VMs/a.vmwarevm/a.vmx";
    const std::string volume = "/Volumes/Backup";

    void SetUp() override {
        sProgName = "tolvaneWorker";
        TAppDB::AddVirtualMachine("u", vmx, "A", false);
    }
    int Archive(TBackupStatus eStatus, int iType = stOnDemand, int ScheduleID = 0) const {
        return TAppDB::AddBackupArchive(vmx, ScheduleID, eStatus, volume,
                                        volume + "/Tolvane/Archive/h/001/x/", iType, 0,
                                        EncodeDateTime({2024, 5, 17, 9, 30, 0, 0}));
    }
    // Marks a job as current as the job routines do once their archive is known.
    void Current(TJobType eType, int ArchiveID) const {
        TAppDB::updateCurrentJob(true, ArchiveID, vmx, eType);
    }
    // An unzip of an archive that is not there (its job fails at once), due a second ago.
    void QueueUnzip() const {
        TAppDB::AddVMJobToQueue(vmx, 0, 77, 0, "", jtUnZip, IncMilliSeconds(Now(), -1000));
    }
    // The cycle ends at an error of the user's database, says so, and takes no entry.
    void ExpectTheCycleEndsAndTheEntryWaits(int iCycle, TLaunchState& state) const {
        EXPECT_NO_THROW(ProcessJobs(iCycle, state));
        const std::string line = SysLog().back();
        EXPECT_TRUE(line.starts_with("tolvaneWorker: the cycle ends at an error of the user's database ("))
            << line;
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 1);
    }
    std::string Outcome(int ArchiveID) const {
        const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(ArchiveID);
        return std::to_string(r.Status) + " " + r.Info;
    }
};

const std::string cInterrupted = std::string("2 ") + cInterruptedInfo;

// What a launch finds left over: the current job gets the whole trail of a failed job, other archives
// still marked as running only their outcome; nothing left over writes nothing.
TEST_F(WorkerCycleTest, InterruptedJobsAreRecordedOnceAsFailed) {
    const struct {
        const char* what;
        std::function<void(WorkerCycleTest&)> arrange;
        std::function<void(WorkerCycleTest&)> check;
    } cases[] = {
        {"nothing left over", [](WorkerCycleTest&) {},
         [](WorkerCycleTest& t) {
             EXPECT_EQ(t.db.ActivityRows(), std::vector<std::string>{});
             EXPECT_EQ(SysLog(), std::vector<std::string>{});
         }},
        {"a restore", [](WorkerCycleTest& t) { t.Current(jtRestore, t.Archive(bsSuccess)); },
         [](WorkerCycleTest& t) {
             EXPECT_EQ(t.Outcome(1), cInterrupted);
             EXPECT_EQ(t.db.ActivityRows(),
                       std::vector<std::string>{std::string("8,2,0,") + cInterruptedInfo});
             // A restore is no backup: the last backup's summary stays as it was.
             EXPECT_EQ(TAppDB::readLastBackupStatus().JobTime, "");
         }},
        {"a scheduled backup",
         [](WorkerCycleTest& t) {
             TAppDB::AddVMJob(4, 3, 1);
             TAppDB::UpdateVMJobBackupStart(4, 3, Now());
             t.Current(jtBackup, t.Archive(bsRunning, stDate, 3));
         },
         [](WorkerCycleTest& t) {
             EXPECT_EQ(t.Outcome(1), cInterrupted);
             const TVMJobRecord job = TAppDB::VMJobRecordForJobSchedule(4, 3);
             EXPECT_EQ(job.lastRunStatus, bsFailed);
             EXPECT_NE(job.lastRunFinished, "");
             const TLastJob last = TAppDB::readLastBackupStatus();
             EXPECT_FALSE(last.JobOK);
             EXPECT_EQ(last.JobTime, "2024-05-17T09:30:00.000Z");
         }},
        {"archives left running without a current job",
         [](WorkerCycleTest& t) {
             t.Archive(bsRunning);
             t.Archive(bsSuccess);
             t.Archive(bsProcessing);
         },
         [](WorkerCycleTest& t) {
             EXPECT_EQ(t.Outcome(1), cInterrupted);
             EXPECT_EQ(t.Outcome(2), "1 ");
             EXPECT_EQ(t.Outcome(3), cInterrupted);
             EXPECT_EQ(t.db.ActivityRows(),
                       (std::vector<std::string>(2, std::string("8,2,0,") + cInterruptedInfo)));
             EXPECT_EQ(TAppDB::readLastBackupStatus().JobTime, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("DELETE FROM \"BackupArchive\"; DELETE FROM \"Log\"; DELETE FROM \"Jobs\"; "
                "DELETE FROM \"sqlite_sequence\" WHERE \"name\" = 'BackupArchive'; "
                "UPDATE \"System\" SET \"lastJobTime\" = ''");
        c.arrange(*this);
        RecoverInterruptedJobs();
        EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
        c.check(*this);
        // A second launch finds nothing more to record.
        const auto rows = db.ActivityRows();
        RecoverInterruptedJobs();
        EXPECT_EQ(db.ActivityRows(), rows);
    }
}

// Only the mark set for the job this launch took names what stopped it: a mark set before the take, or of
// another job, came from an earlier launch or with a copy of the database put in the file's place, and says
// the worker stopped during its job.
TEST_F(WorkerCycleTest, OnlyTheMarkOfTheJobTakenNamesWhatStoppedIt) {
    const std::string own = UnrecordedEndInfo("the database file was replaced while the job ran");
    const struct {
        const char* what;
        TJobType eTaken;
        std::string sTakenVmx;
        int iTakenAfterTheMarkMs;
        std::string sInfo;
    } cases[] = {
        {"the job taken, marked as it was taken", jtRestore, vmx, 0, own},
        {"the same job, marked before it was taken", jtRestore, vmx, 1, cInterruptedInfo},
        {"a job of another machine", jtRestore, "/VMs/b.vmwarevm/b.vmx", 0, cInterruptedInfo},
        {"another job of the machine", jtDelete, vmx, 0, cInterruptedInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = Archive(bsSuccess);
        Current(jtRestore, id);
        const std::optional<TDateTime> marked = ISOToDateTime(TAppDB::readCurrentJob().JobStartTime);
        ASSERT_TRUE(marked);
        RecordMarkedJob(
            {TJobTaken{c.eTaken, c.sTakenVmx, IncMilliSeconds(*marked, c.iTakenAfterTheMarkMs)}, own});
        EXPECT_EQ(Outcome(id), "2 " + c.sInfo);
    }
}

// An unfinished archive's outcome and its activity row land together or not at all: when the activity log
// refuses the row (its numbers ran out), the archive stays unfinished, so that a later recovery records it.
TEST_F(WorkerCycleTest, AnUnfinishedArchiveWhoseActivityRowIsRefusedStaysUnfinished) {
    Archive(bsRunning);
    db.RunOutOfLogNumbers();
    EXPECT_THROW(RecordUnfinishedArchives(), EDatabaseError);
    EXPECT_EQ(Outcome(1), "3 ");
    EXPECT_EQ(db.ActivityRows(), std::vector<std::string>{});

    db.Exec("DELETE FROM \"sqlite_sequence\" WHERE \"name\" = 'Log'");
    RecordUnfinishedArchives();
    EXPECT_EQ(Outcome(1), cInterrupted);
    EXPECT_EQ(db.ActivityRows(), std::vector<std::string>{std::string("8,2,0,") + cInterruptedInfo});
}

// While no job runs, a database that takes no writes, because another program keeps it locked past the
// busy time-out or because it is read-only, costs the worker a cycle, not its launch, nor the queue row it
// was about to take: the cycle says so in the log and the next one picks the job up.
TEST_F(WorkerCycleTest, ADatabaseThatTakesNoWritesBeforeAJobWaitsForTheNextCycle) {
    const TOtherConnection other = OpenOtherConnection(db.sandbox.DatabasePath());
    ASSERT_TRUE(other);
    const auto exec = [](sqlite3* connection, const char* sSql) {
        ASSERT_EQ(sqlite3_exec(connection, sSql, nullptr, nullptr, nullptr), SQLITE_OK) << sSql;
    };
    const struct {
        const char* what;
        std::function<void()> begin, end;
        const char* line;
    } cases[] = {
        {"a lock held past the busy time-out", [&] { exec(other.get(), "BEGIN EXCLUSIVE"); },
         [&] { exec(other.get(), "COMMIT"); }, "tolvaneWorker: the database is busy ("},
        {"a read-only database", [&] { exec(TAppDB::Connection(), "PRAGMA query_only = ON"); },
         [&] { exec(TAppDB::Connection(), "PRAGMA query_only = OFF"); },
         "tolvaneWorker: the database takes no writes ("},
    };
    sqlite3_busy_timeout(TAppDB::Connection(), 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("DELETE FROM \"Log\"");
        QueueUnzip();
        c.begin();
        TLaunchState state;

        EXPECT_NO_THROW(ProcessJobs(0, state));
        const std::string line = SysLog().back();
        EXPECT_TRUE(line.starts_with(c.line)) << line;
        EXPECT_TRUE(line.ends_with("), tried again at the next cycle.")) << line;
        c.end();
        EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 1);

        ProcessJobs(1, state);
        EXPECT_FALSE(state.bRecoveryOwed);
        EXPECT_EQ(db.ActivityRows(), (std::vector<std::string>{"1,1,0,unzip", "8,2,0,Decompress failed"}));
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
    }
}

// Anything else that goes wrong with the user's database costs the cycle, with the reason in the log, and
// never the launch: the same file would end every launch at the same place.
TEST_F(WorkerCycleTest, OtherDatabaseTroubleEndsOnlyTheCycle) {
    db.Exec("DROP TABLE \"WorkQueue\"");
    TLaunchState state;
    EXPECT_NO_THROW(ProcessJobs(0, state));
    const std::string line = SysLog().back();
    EXPECT_TRUE(line.starts_with("tolvaneWorker: the cycle ends at an error of the user's database ("))
        << line;
    EXPECT_NE(line.find("no such table: WorkQueue"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("), the next cycle runs.")) << line;
}

// Damages every b-tree of the table in the file, as a failing disk might: each statement that reads the
// table fails as malformed, whatever else the file holds reads as before. The schema stays as it was. The
// connection opens the file again at its next statement.
void DamageTable(const TDatabaseFixtureState& db, const std::string& sTable) {
    std::vector<int64_t> roots;
    {
        TSqlStatement q(
            TAppDB::Connection(),
            "SELECT \"rootpage\" FROM sqlite_schema WHERE \"tbl_name\" = ?1 AND \"rootpage\" > 1");
        q.Bind(1, sTable);
        while (q.Step())
            roots.push_back(q.Int(0));
    }
    ASSERT_FALSE(roots.empty());
    const long long pageSize = db.QueryInt("PRAGMA page_size");
    TAppDB::disconnectSQLDatabase();
    std::fstream file(db.sandbox.DatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
    for (const int64_t root : roots) {
        // The page's type, which no b-tree page has as zero.
        file.seekp((root - 1) * pageSize);
        file.put('\0');
    }
    ASSERT_TRUE(file.flush());
}

// A queue entry is removed as unreadable only for what it holds itself: one whose machine cannot be read for
// a damaged table (as a failing disk leaves it) stays, and the cycle ends with the reason.
TEST_F(WorkerCycleTest, AnEntryStaysWhenTheFileFailsToReadItsMachine) {
    QueueUnzip();
    ASSERT_NO_FATAL_FAILURE(DamageTable(db, "VirtualMachines"));
    TLaunchState state;
    ExpectTheCycleEndsAndTheEntryWaits(0, state);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

// What the calculation of the queue meets in the user's database, an error that would come again each time,
// costs the cycle where it comes, once: the later cycles take the queued jobs, a job a cycle.
TEST_F(WorkerCycleTest, FailedQueueCalculationHoldsNoLaterCycleUp) {
    // The machine's schedule is due, and its job row is read from the damaged table.
    WriteFileText(sUserAppSupportPath + "generalSettings.ini", "[General]\nBackup.Enabled=true\n");
    AddDailySchedule(vmx, volume, EncodeDateTime({2024, 3, 1, 10, 0, 0, 0}), 0);
    QueueUnzip();
    ASSERT_NO_FATAL_FAILURE(DamageTable(db, "Jobs"));
    TLaunchState state;

    ExpectTheCycleEndsAndTheEntryWaits(0, state);
    // Each later cycle takes the job queued before it.
    for (const int cycle : {1, 2}) {
        if (cycle > 1)
            QueueUnzip();
        EXPECT_NO_THROW(ProcessJobs(cycle, state));
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0) << cycle;
    }
    EXPECT_EQ(db.ActivityRows(), (std::vector<std::string>{"1,1,0,unzip", "8,2,0,Decompress failed",
                                                           "1,1,0,unzip", "8,2,0,Decompress failed"}));
}

// A marked scheduled backup whose Jobs table is damaged is still recorded, in its archive, before the job
// queued behind it is taken: in the same cycle, since the record needs nothing of that table.
TEST_F(WorkerCycleTest, AMarkedBackupWhoseJobTableIsDamagedIsRecordedInItsArchiveFirst) {
    TAppDB::AddVMJob(4, 3, 1);
    Current(jtBackup, Archive(bsRunning, stDate, 3));
    QueueUnzip();
    ASSERT_NO_FATAL_FAILURE(DamageTable(db, "Jobs"));
    TLaunchState state;

    EXPECT_NO_THROW(ProcessJobs(0, state));
    EXPECT_EQ(Outcome(1), cInterrupted);
    EXPECT_TRUE(
        HasLine(SysLog(), "Job for " + vmx + " " + cInterruptedInfo + " (recorded in its archive only)"));
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
    EXPECT_EQ(db.ActivityRows(), (std::vector<std::string>{"1,1,0,unzip", "8,2,0,Decompress failed"}));
}

} // namespace
