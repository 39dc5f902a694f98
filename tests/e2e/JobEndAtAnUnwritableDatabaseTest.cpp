#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UndeletableFile.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "process/ProcessSettings.h"
#include "shell/ChildProcess.h"
#include "worker/common/ArchiveFiles.h"
#include "worker/run/InterruptedJobs.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* cBigDisk = "Big-flat.vmdk";

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

// What keeps the user's database from taking writes for a while, as another program or the system does.
class TTrouble {
public:
    virtual ~TTrouble() = default;
    // False when it cannot be made on this machine.
    virtual bool Begin() = 0;
    virtual void End() = 0;
};

// A database browser, or sqlite3 with a transaction open, holds the write lock past the busy wait.
class THeldLock : public TTrouble {
public:
    bool Begin() override {
        m_other = std::make_unique<TOtherConnection>(OpenOtherConnection(TAppDB::DatabasePath()));
        return *m_other &&
               sqlite3_exec(m_other->get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void End() override {
        sqlite3_exec(m_other->get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_other.reset();
    }

private:
    std::unique_ptr<TOtherConnection> m_other;
};

// An index on an expression, which the worker's connection refuses to serve, planted for a while.
class TRefusedSchema : public TTrouble {
public:
    bool Begin() override { return Exec("CREATE INDEX \"planted\" ON \"Log\" (abs(\"ID\"))"); }
    void End() override { Exec("DROP INDEX \"planted\""); }

private:
    static bool Exec(const char* sSql) {
        const TOtherConnection other = OpenOtherConnection(TAppDB::DatabasePath());
        return other && sqlite3_exec(other.get(), sSql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

// The per-user folder takes no new file, so no journal can be made: the database reads but takes no write.
class TReadOnlyFolder : public TTrouble {
public:
    bool Begin() override {
        m_frozen = std::make_unique<TUndeletableFile>(sUserAppSupportPath);
        return m_frozen->Set();
    }
    void End() override { m_frozen.reset(); }

private:
    std::unique_ptr<TUndeletableFile> m_frozen;
};

struct TCase {
    const char* label;
    std::function<std::unique_ptr<TTrouble>()> trouble;
    TJobType eJob;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.label;
}

// A job held at one of its files meets a database that takes no writes from there on: its next statement
// fails, and its end cannot be written either. In the same launch the job is recorded as interrupted as
// soon as the database takes writes again, before the backup queued behind it is taken; the archive a
// deletion had begun on is no longer "Finished", nor is one a restore had begun from.
class JobEndAtAnUnwritableDatabaseTest : public ::testing::TestWithParam<TCase> {
protected:
    TBackupFixtureState backup{MachineWithBigDisk()};
    int archive = 0;

    static TSampleMachine MachineWithBigDisk() {
        TSampleMachine vm = StandardSampleMachine("Win 10");
        vm.disks.push_back({"scsi0:1", "Big.vmdk", sdkMonolithicFlat, 1, size_t{8} << 20});
        return vm;
    }
    void SetUp() override {
        backup.QueueOnDemandBackup();
        const TChildResult first = backup.RunWorker(2);
        ASSERT_EQ(first.iExitCode, 0) << first.sOutput;
        archive = backup.LastArchiveID();
        ASSERT_EQ(TAppDB::BARecordforArchiveID(archive).Info, "Finished");
    }
    // The file the job is held at: for a deletion one a quarter down its list, for a restore the big disk,
    // whose copy is held after its first block.
    std::string HeldFile(TJobType eJob) const {
        if (eJob != jtDelete)
            return cBigDisk;
        const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive);
        return StoredFileName(lines.at(lines.size() / 4).FileName);
    }
    std::string RestoreFolder() const { return backup.db.sandbox.Base() + "/Restores"; }
    // The job, then the backup a minute later, both due before the worker starts.
    void QueueJobAndBackup(TJobType eJob) const {
        fs::create_directories(RestoreFolder());
        TAppDB::SystemSetUserID(CurrentUserName(), "", "");
        const TDateTime due = IncMilliSeconds(Now(), -120'000);
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, archive, 0, eJob == jtDelete ? "" : RestoreFolder(), eJob,
                                due);
        TAppDB::AddVMJobToQueue(backup.sVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(due, 60'000));
    }
    bool WorkerLogHas(const std::string& sPart) const { return HasLineWith(backup.WorkerLog(), {sPart}); }
    // The last lines of the worker's log, to tell where a launch stood.
    std::string WorkerLogEnd() const {
        const std::vector<std::string> lines = backup.WorkerLog();
        std::string end;
        for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
            end += lines[i] + "\n";
        return end;
    }
    static int QueuedRows() {
        TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM \"WorkQueue\"");
        return q.Step() ? static_cast<int>(q.Int(0)) : -1;
    }
    // Where a row of the activity log last stands; -1 when it is not there.
    std::ptrdiff_t LastRowAt(const std::string& sRow) const {
        const std::vector<std::string> rows = backup.LogRows();
        for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(rows.size()) - 1; at >= 0; --at)
            if (rows[static_cast<size_t>(at)] == sRow)
                return at;
        return -1;
    }
};

TEST_P(JobEndAtAnUnwritableDatabaseTest, TheJobIsRecordedBeforeTheNextOneIsTaken) {
    const TCase& c = GetParam();
    const std::string held = HeldFile(c.eJob);
    QueueJobAndBackup(c.eJob);
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10);
    knobs.iBusyMs = 100;
    knobs.sStallFile = held;
    knobs.sStallRelease = backup.db.sandbox.Base() + "/release";
    TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
    const std::unique_ptr<TTrouble> trouble = c.trouble();

    ASSERT_TRUE(HoldsWithin(
        [&] { return TAppDB::BARecordforArchiveID(archive).ProcessingFile.ends_with(held); }, cWaitSeconds));
    if (!trouble->Begin()) {
        ::kill(worker.Pid(), SIGKILL);
        worker.Wait();
        REQUIRE_OR_SKIP(false, cNeedsImmutableFlag);
    }
    WriteFileText(knobs.sStallRelease, "");
    ASSERT_TRUE(HoldsWithin([&] { return WorkerLogHas("the job failed at"); }, cWaitSeconds))
        << WorkerLogEnd();
    // A cycle later the database still takes nothing: the job's mark waits, and so does the backup.
    ASSERT_TRUE(HoldsWithin(
        [&] {
            return WorkerLogHas("the database is busy") || WorkerLogHas("the database takes no writes") ||
                   WorkerLogHas("its queue waits");
        },
        cWaitSeconds))
        << WorkerLogEnd();
    EXPECT_TRUE(TAppDB::readCurrentJob().JobActive);
    EXPECT_EQ(QueuedRows(), 1);
    EXPECT_EQ(LastRowAt(std::string("8,2,0,") + cInterruptedInfo), -1);
    trouble->End();

    const bool backedUp = HoldsWithin(
        [&] {
            const TBackupArchiveRecord next = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
            return next.ID > archive && next.Status == bsSuccess && !TAppDB::readCurrentJob().JobActive;
        },
        cWaitSeconds);
    ::kill(worker.Pid(), SIGKILL);
    worker.Wait();
    ASSERT_TRUE(backedUp) << "the backup queued behind the job never finished";

    const TBackupArchiveRecord after = TAppDB::BARecordforArchiveID(archive);
    EXPECT_EQ(after.Status, bsFailed);
    EXPECT_EQ(after.Info, cInterruptedInfo);
    const std::ptrdiff_t recorded = LastRowAt(std::string("8,2,0,") + cInterruptedInfo);
    EXPECT_GE(recorded, 0);
    EXPECT_LT(recorded, LastRowAt("1,1,0,backup")) << "the job is recorded before the next one starts";
    if (c.eJob == jtDelete) {
        EXPECT_FALSE(fs::exists(after.TargetPath + held));
        EXPECT_TRUE(fs::exists(after.TargetPath + "job.metadata"));
    } else {
        EXPECT_FALSE(fs::is_empty(RestoreFolder()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, JobEndAtAnUnwritableDatabaseTest,
    ::testing::Values(
        TCase{"LockDuringDelete", [] { return std::make_unique<THeldLock>(); }, jtDelete},
        TCase{"LockDuringRestore", [] { return std::make_unique<THeldLock>(); }, jtRestore},
        TCase{"RefusedSchemaDuringDelete", [] { return std::make_unique<TRefusedSchema>(); }, jtDelete},
        TCase{"RefusedSchemaDuringRestore", [] { return std::make_unique<TRefusedSchema>(); }, jtRestore},
        TCase{"ReadOnlyDuringDelete", [] { return std::make_unique<TReadOnlyFolder>(); }, jtDelete},
        TCase{"ReadOnlyDuringRestore", [] { return std::make_unique<TReadOnlyFolder>(); }, jtRestore}),
    [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.label); });

} // namespace
