#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "util/DateTime.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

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

bool HasLineWith(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return line.find(part) != std::string::npos; });
    });
}

// The worker on the fixture's sandbox for a few cycles, with one step of a statement bounded to iStepMs
// (none: the worker's own bound); a launch still running after cLaunchSeconds is killed.
TChildResult RunBoundedWorker(const TBackupFixtureState& backup, std::optional<int> iStepMs = {}) {
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(4, 10);
    knobs.iStatementMs = iStepMs;
    return RunTestWorker(backup.db.sandbox, knobs, {}, cLaunchSeconds);
}

// A second machine whose path is iLength bytes long, with an on-demand backup queued a minute before the
// fixture's own. The sqlite3 program writes it, as anyone with the user's rights could, so that this process
// never holds the long text: a program started from here counts this process's memory as its own.
void QueueBackupOfMachineWithPathOf(size_t iLength) {
    const std::string length = std::to_string(iLength - std::string("/Users/Shared/.vmx").size());
    const std::string sql =
        "INSERT INTO \"VirtualMachines\" (\"UUID.Bios\", \"Vmx\", \"Name\", \"Comment\", \"Deleted\") VALUES "
        "('56 4d', '/Users/Shared/' || substr(replace(hex(zeroblob(" +
        length + ")), '0', 'v'), 1, " + length +
        ") || '.vmx', 'Other', '', 'N'); "
        "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\") VALUES ('" +
        DateTimeToISO(IncMilliSeconds(Now(), -60'000)) + "', " + std::to_string(jtOnDemand) +
        ", (SELECT max(\"VMID\") FROM \"VirtualMachines\"));";
    const TChildResult planted = RunChild("/usr/bin/sqlite3", {TAppDB::DatabasePath(), sql}, {}, 60);
    ASSERT_EQ(planted.iExitCode, 0) << planted.sOutput;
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

        EXPECT_LT(run.iPeakResidentKiB, cMaxPeakResidentKiB);
        EXPECT_LT(FolderBytes(backup.db.sandbox.SystemLogPath()), cMaxLogFolderBytes);
        EXPECT_TRUE(HasLineWith(backup.WorkerLog(), c.line));
        ExpectTheNextBackupRan(backup);
    }
}

// A trigger of the user's database that never ends: the statement that sets it off is stopped at the bound
// on one step, the job that ran it fails with a line that says why, and the backup queued behind it runs,
// instead of the worker hanging for good.
TEST(DatabaseBoundsTest, EndlessTriggerFailsItsJobAndTheNextJobRuns) {
    TBackupFixtureState backup;
    backup.db.Exec("CREATE TRIGGER \"Endless\" AFTER INSERT ON \"Log\" WHEN NEW.\"Description\" LIKE "
                   "'Decompress%' BEGIN SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                   "SELECT x + 1 FROM n) SELECT x FROM n); END");
    // A decompression of an archive that does not exist: a job that logs its failure at once.
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, 99, 0, "", jtUnZip, IncMilliSeconds(Now(), -60'000));
    backup.QueueOnDemandBackup();
    const TChildResult run = RunBoundedWorker(backup, 500);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    EXPECT_LT(run.iPeakResidentKiB, cMaxPeakResidentKiB);
    EXPECT_TRUE(HasLineWith(backup.WorkerLog(),
                            {"the job failed at a bound on the user's database (",
                             "interrupted (it ran longer than 500 ms)", "), the next cycle runs."}));
    ExpectTheNextBackupRan(backup);
}

} // namespace
