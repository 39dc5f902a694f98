/*
 * Queues five jobs against two sample archives, runs the worker program as a child process, then
 * checks the database, the disk and the logs against what the jobs should have left. The order is
 * compress both archives, decompress the kept one, delete the other, then restore the kept one
 * into a chosen folder. The outcome rows of process 8 in the Log table, read in ID order, must
 * follow that same order.
 */
#include "tests/support/DatabaseSupport.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestWorker.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Requests queued as the archive window queues them, carried out by the worker program itself.
TEST(ArchiveJobsWorkerTest, QueuedCompressDecompressAndDeleteRunInTheWorker) {
    TDatabaseFixtureState db;
    db.sandbox.WriteEnvironmentFile();
    const std::string volume = db.core.temp.Path() + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
    const std::string vmx = "/VMs/Win 10.vmwarevm/Win 10.vmx";
    const TSampleArchive kept = WriteSampleArchive(HotArchiveSpec(volume, vmx));
    const TSampleArchive dropped = WriteSampleArchive(LaterBackup(ColdArchiveSpec(volume, vmx), 1));
    // A minute in the past, so every job is already due when the worker starts; each later job
    // adds one second, which sets its place in the order.
    const TDateTime due = IncMilliSeconds(Now(), -60'000);
    TAppDB::AddVMJobToQueue(vmx, 0, kept.ArchiveID, 0, "", jtZip, due);
    TAppDB::AddVMJobToQueue(vmx, 0, dropped.ArchiveID, 0, "", jtZip, IncMilliSeconds(due, 1000));
    TAppDB::AddVMJobToQueue(vmx, 0, kept.ArchiveID, 0, "", jtUnZip, IncMilliSeconds(due, 2000));
    TAppDB::AddVMJobToQueue(vmx, 0, dropped.ArchiveID, 0, "", jtDelete, IncMilliSeconds(due, 3000));
    // The decompressed archive restores with every digest matching.
    const std::string chosen = db.core.temp.Path() + "/Restored";
    fs::create_directories(chosen);
    TAppDB::AddVMJobToQueue(vmx, 0, kept.ArchiveID, 0, chosen, jtRestore, IncMilliSeconds(due, 4000));
    // Closed before the worker runs and reopened once it has exited, so the test holds no
    // connection to the database while the other process writes to it.
    TAppDB::disconnectSQLDatabase();

    // Six cycles, one more than the five queued jobs, with 10 ms pauses between them.
    const TChildResult run = RunTestWorker(db.sandbox, {.iCycles = 6, .iCyclePauseMs = 10});
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    TAppDB::connectToSQLDatabase();
    // Every queued job has been taken off the queue.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM WorkQueue"), 0);
    EXPECT_EQ(kept.RowsNotMatchingTheirFiles(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(kept.sFolder + "Win 10.zip"));
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(kept.ArchiveID);
    EXPECT_EQ(row.Info, "Restored");
    EXPECT_FALSE(row.bCompressed);
    EXPECT_FALSE(fs::exists(dropped.sFolder));
    EXPECT_EQ(
        db.QueryText("SELECT Deleted FROM BackupArchive WHERE ID = " + std::to_string(dropped.ArchiveID)),
        "Y");
    // The dropped archive's file rows stay in the table, marked deleted rather than removed.
    EXPECT_EQ(
        db.QueryInt("SELECT count(*) FROM BackupArchiveDetails WHERE Deleted = 'Y' AND BackupArchiveID = " +
                    std::to_string(dropped.ArchiveID)),
        3);

    std::vector<std::string> outcomes;
    TSqlStatement q(TAppDB::Connection(), "SELECT Description FROM Log WHERE Process = 8 ORDER BY ID");
    while (q.Step())
        outcomes.push_back(q.Text(0));
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"Compressed", "Compressed", "Decompressed", "Deleted", "Restored"}));
    std::vector<fs::path> bundles;
    for (const auto& entry : fs::directory_iterator(chosen))
        bundles.push_back(entry.path());
    ASSERT_EQ(bundles.size(), 1u);
    int compared = 0;
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(kept.ArchiveID)) {
        // Snapshot files and the configuration file are skipped; the count of compared files keeps
        // an empty list from passing.
        if (line.FileName.starts_with("backupSnapshot/") || line.FileName.ends_with(".vmx"))
            continue;
        EXPECT_EQ(Md5OfFile((bundles[0] / line.FileName).string()), line.Hash) << line.FileName;
        ++compared;
    }
    EXPECT_GT(compared, 0);
    const std::vector<std::string> log = LogMessages(db.sandbox.WorkerLogFile());
    // Exact counts catch a job that ran twice as well as one that never ran.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Starting Zip Job"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Starting Unzip Job"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Starting Delete Job"), 1);
}

} // namespace
