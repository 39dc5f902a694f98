#include "tests/support/DatabaseTrouble.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UndeletableFile.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "db/Schema.h"
#include "shell/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

// The worker's connection follows the user's database file: one that takes no writes when the launch
// starts (write-protected, or locked by another program) and one put in place of the file the launch opened
// are served as soon as they take writes, in the same launch. While the cause lasts one line says why and
// the backup queued waits; once it ends the backup runs.
class DatabaseFileFollowedTest : public ::testing::Test {
protected:
    TBackupFixtureState backup;

    TSpawnRequest Worker() const {
        TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10);
        knobs.iBusyMs = cTestLockWaitMs;
        return QuietTestWorkerRequest(backup.db.sandbox, knobs);
    }
    long LinesWith(const std::string& sPart) const {
        const std::vector<std::string> log = backup.WorkerLog();
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(sPart) != std::string::npos; });
    }
    // Queues a backup of the machine, due a minute ago, in the database file at the path.
    void QueueBackupIn(const std::string& sFile) const {
        const TOtherConnection other = OpenOtherConnection(sFile);
        ASSERT_TRUE(other);
        const std::string queue =
            "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\") VALUES ('" +
            DateTimeToISO(IncMilliSeconds(Now(), -60'000)) +
            "', 2, (SELECT min(\"VMID\") FROM \"VirtualMachines\"))";
        ASSERT_EQ(sqlite3_exec(other.get(), queue.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // A backup newer than the archive after finished, and no job is current.
    bool BackedUpAfter(int after) const {
        const TBackupArchiveRecord last = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
        return last.ID > after && last.Status == bsSuccess && !TAppDB::readCurrentJob().JobActive;
    }
    // The cause began and lasts: its line is written once, and the backup waits for it.
    void ExpectTheQueueWaitsWith(const std::string& sLine) const {
        ASSERT_TRUE(HoldsWithin([&] { return LinesWith(sLine) > 0; }, cWaitSeconds));
        EXPECT_EQ(ReadFileAsItStands(TAppDB::DatabasePath(), "SELECT count(*) FROM \"WorkQueue\""), 1);
    }
    // Then it ended: the same launch ran the backup, said so once, and never ended for the cause.
    void ExpectTheBackupRanInTheSameLaunch(TChildProcess& worker, const std::string& sLine) const {
        const bool ran = HoldsWithin([&] { return BackedUpAfter(0); }, cWaitSeconds);
        worker.Kill();
        EXPECT_TRUE(ran);
        EXPECT_EQ(LinesWith(sLine), 1);
        EXPECT_EQ(LinesWith("the launch ends"), 0);
        EXPECT_EQ(LinesWith("the user's database serves the cycles again."), 1);
    }
};

TEST_F(DatabaseFileFollowedTest, AFileWriteProtectedAtTheStartIsServedOnceItTakesWrites) {
    backup.QueueOnDemandBackup();
    auto frozen = std::make_unique<TUndeletableFile>(TAppDB::DatabasePath());
    REQUIRE_OR_SKIP(frozen->Set(), cNeedsImmutableFlag);
    TChildProcess worker(Worker());
    ASSERT_NO_FATAL_FAILURE(ExpectTheQueueWaitsWith("the database takes no writes"));
    frozen.reset();
    ExpectTheBackupRanInTheSameLaunch(worker, "the database takes no writes");
}

TEST_F(DatabaseFileFollowedTest, ALockHeldAtTheStartIsWaitedFor) {
    backup.QueueOnDemandBackup();
    const std::unique_ptr<TDatabaseTrouble> lock = HeldLock(TAppDB::DatabasePath(), true);
    ASSERT_TRUE(lock->Begin());
    TChildProcess worker(Worker());
    ASSERT_NO_FATAL_FAILURE(ExpectTheQueueWaitsWith("the database is busy"));
    lock->End();
    ExpectTheBackupRanInTheSameLaunch(worker, "the database is busy");
}

// A restore of the home folder puts another file in the place of the one the launch opened: the requests
// in it are served, and the outcomes land in it.
TEST_F(DatabaseFileFollowedTest, AFilePutInItsPlaceIsServedFromTheNextCycle) {
    backup.QueueOnDemandBackup();
    TChildProcess worker(Worker());
    ASSERT_TRUE(HoldsWithin([&] { return BackedUpAfter(0); }, cWaitSeconds));
    const int first = backup.LastArchiveID();

    // The new file: a copy of the one in use, with a backup queued.
    const std::string path = TAppDB::DatabasePath();
    const std::string copy = path + ".restored";
    backup.db.Exec("VACUUM INTO '" + copy + "'");
    ASSERT_NO_FATAL_FAILURE(QueueBackupIn(copy));
    TAppDB::disconnectSQLDatabase();
    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);

    const bool ran = HoldsWithin([&] { return BackedUpAfter(first); }, cWaitSeconds);
    worker.Kill();
    EXPECT_TRUE(ran) << "the backup queued in the new file never ran";
    EXPECT_EQ(ReadFileAsItStands(path, "SELECT count(*) FROM \"WorkQueue\""), 0);
}

// A file put in the database's place that is not the user's, or not of the version the worker serves, is
// refused as one found at the start is: the launch stops with the reason and serves nothing of it.
struct TFileNotToServe {
    const char* name;
    int iVersion;     // its schema version
    bool bOtherOwner; // it belongs to another account than the folder's owner
    const char* line; // the line the launch stops with
};

const TFileNotToServe cFilesNotToServe[] = {
    {"AnotherUsersCopy", TSchema::cCurrentVersion, true,
     "Error: Database does not belong to the owner of its folder, stopping tolvaneWorker."},
    {"Version3", 3, false, "Error: Database version mismatch, stopping tolvaneWorker."},
    {"Version1", 1, false, "Error: Database version mismatch, stopping tolvaneWorker."},
};

void PrintTo(const TFileNotToServe& file, std::ostream* os) {
    *os << file.name;
}

class FileNotToServeTest : public DatabaseFileFollowedTest,
                           public ::testing::WithParamInterface<TFileNotToServe> {
protected:
    // A deletion of an archive that is gone ends at once: once it is recorded, the launch serves the file
    // it opened.
    static constexpr int cGoneArchiveID = 99;
    bool DeletionRecorded() const {
        const std::vector<std::string> rows = backup.LogRows();
        return !rows.empty() && rows.back() == "8,2,0,Errors while Deleting" &&
               !TAppDB::readCurrentJob().JobActive;
    }
    // The file at sFile: a copy of the one in use, or a new one of an older version that knows the machine.
    void WriteFileNotToServe(const TFileNotToServe& file, const std::string& sFile) const {
        const std::string vacuum = "VACUUM INTO '" + sFile + "'";
        if (file.iVersion == TSchema::cCurrentVersion) {
            backup.db.Exec(vacuum);
            return;
        }
        TSchema::WithTemplateDatabase(file.iVersion, [&](sqlite3* db) {
            const std::string machine = "INSERT INTO \"VirtualMachines\" (\"Vmx\", \"Name\") VALUES ('" +
                                        backup.sVmx + "', 'Win 10');" + vacuum;
            ASSERT_EQ(sqlite3_exec(db, machine.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        });
    }
};

TEST_P(FileNotToServeTest, StopsTheLaunchAndNothingOfItIsServed) {
    const TFileNotToServe& file = GetParam();
    REQUIRE_OR_SKIP(!file.bOtherOwner || ::geteuid() == 0, cNeedsRoot);
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, cGoneArchiveID, 0, "", jtDelete, Now());
    TChildProcess worker(Worker());
    ASSERT_TRUE(HoldsWithin([&] { return DeletionRecorded(); }, cWaitSeconds));

    const std::string path = TAppDB::DatabasePath();
    const std::string replacement = path + ".restored";
    ASSERT_NO_FATAL_FAILURE(WriteFileNotToServe(file, replacement));
    ASSERT_NO_FATAL_FAILURE(QueueBackupIn(replacement));
    // Any account but the one that owns the folder.
    if (file.bOtherOwner) {
        const uid_t other = OwnerOf(backup.db.sandbox.UserAppSupportPath()) + 1;
        ASSERT_EQ(::chown(replacement.c_str(), other, static_cast<gid_t>(-1)), 0);
    }
    const std::string bytes = ReadFileText(replacement);
    TAppDB::disconnectSQLDatabase();
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);

    EXPECT_TRUE(worker.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(cWaitSeconds)))
        << "the launch went on with the file";
    EXPECT_EQ(LinesWith(file.line), 1);
    EXPECT_EQ(ReadFileAsItStands(path, "SELECT count(*) FROM \"WorkQueue\""), 1)
        << "the backup queued was taken";
    EXPECT_TRUE(ReadFileText(path) == bytes) << "the file was written";
}

INSTANTIATE_TEST_SUITE_P(DatabaseFileFollowedTest, FileNotToServeTest, ::testing::ValuesIn(cFilesNotToServe),
                         [](const ::testing::TestParamInfo<TFileNotToServe>& param) {
                             return param.param.name;
                         });

} // namespace
