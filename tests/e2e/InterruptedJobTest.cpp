#include "tests/support/DatabaseTrouble.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/run/InterruptedJobs.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const cBigDisk = "Big-flat.vmdk";

// The standard machine with a flat disk of several blocks, whose copy the worker holds after its first.
TSampleMachine MachineWithBigDisk() {
    TSampleMachine vm = StandardSampleMachine("Win 10");
    vm.disks.push_back({"scsi0:1", "Big.vmdk", sdkMonolithicFlat, 1, size_t{48} << 20});
    return vm;
}

class InterruptedBackupTest : public ::testing::TestWithParam<bool> {
protected:
    TBackupFixtureState backup{MachineWithBigDisk()};

    // Whether the big disk's copy has begun: its file row is written and the archive names it as the
    // file in progress.
    bool BigDiskCopying(int ArchiveID) const {
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
        if (archive.ProcessingFile != cBigDisk)
            return false;
        for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(ArchiveID))
            if (row.FileName == cBigDisk)
                return true;
        return false;
    }

    // Starts a backup in a worker of its own that holds the big disk's copy after its first block, and
    // kills it (as a power cut ends it) once that copy is under way; false when that moment never came.
    bool KillDuringTheBigDisk() {
        backup.QueueOnDemandBackup();
        TWorkerKnobs knobs = TBackupFixtureState::Knobs(10'000, 10);
        knobs.sStallFile = cBigDisk;
        TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
        const bool seen = HoldsWithin(
            [&] {
                const int id = backup.LastArchiveID();
                return id > 0 && BigDiskCopying(id);
            },
            120);
        worker.Kill();
        return seen;
    }
};

// A worker killed while it copies a machine, shut down or running: the next launch records the job as
// interrupted, clears the current job and removes the snapshot it took; the machine backs up again at
// once; the interrupted archive never restores as good, and deleting it leaves none of its files.
TEST_P(InterruptedBackupTest, NextLaunchRecordsTheJobAndCleansUp) {
    const bool running = GetParam();
    if (running)
        backup.vmware.Start(backup.sVmx);
    ASSERT_TRUE(KillDuringTheBigDisk());
    const int interrupted = backup.LastArchiveID();
    const TBackupArchiveRecord before = TAppDB::BARecordforArchiveID(interrupted);
    ASSERT_EQ(before.Status, bsRunning);
    ASSERT_TRUE(TAppDB::readCurrentJob().JobActive);
    ASSERT_EQ(backup.HasTemporarySnapshot(), running);
    ASSERT_EQ(backup.LogRows().back().rfind("8,", 0), std::string::npos);

    // While another program holds the database's lock the next launch can read the mark, but it says and does
    // nothing of the job (its snapshot stays) until it can record it; then it does at once.
    {
        const std::unique_ptr<TDatabaseTrouble> lock = HeldLock(TAppDB::DatabasePath());
        ASSERT_TRUE(lock->Begin());
        TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10);
        knobs.iBusyMs = cTestLockWaitMs;
        TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
        ASSERT_TRUE(
            HoldsWithin([&] { return HasLineWith(backup.WorkerLog(), {"the database is busy"}); }, 120));
        EXPECT_FALSE(HasLineWith(backup.WorkerLog(), {"Found an interrupted"}));
        EXPECT_EQ(backup.HasTemporarySnapshot(), running);
        lock->End();
        ASSERT_TRUE(HoldsWithin([] { return !TAppDB::readCurrentJob().JobActive; }, 120));
    }
    const TBackupArchiveRecord after = TAppDB::BARecordforArchiveID(interrupted);
    EXPECT_EQ(after.Status, bsFailed);
    EXPECT_EQ(after.Info, cInterruptedInfo);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_EQ(backup.LogRows().back(), std::string("8,2,0,") + cInterruptedInfo);
    EXPECT_FALSE(backup.HasTemporarySnapshot());
    // Every file the job wrote has its row, and no row of a copy that never ended carries a digest. A row
    // may stand for a file not yet opened when the worker died (several files start side by side).
    std::vector<std::string> rowFiles;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(interrupted)) {
        rowFiles.push_back(StoredFileName(row.FileName));
        const bool copied = fs::exists(after.TargetPath + rowFiles.back());
        if (!row.Hash.empty()) {
            EXPECT_TRUE(copied) << row.FileName;
            EXPECT_EQ(row.FileSize, static_cast<uint64_t>(getFileSize(after.TargetPath + rowFiles.back())));
        }
    }
    for (const std::string& file : TBackupFixtureState::ArchivedFiles(after.TargetPath))
        EXPECT_NE(std::find(rowFiles.begin(), rowFiles.end(), file), rowFiles.end()) << file;

    // The restore and the delete of the interrupted archive, then a new backup, in one launch.
    const std::string restoreFolder = backup.db.sandbox.Base() + "/Restores";
    fs::create_directories(restoreFolder);
    TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, interrupted, 0, restoreFolder, jtRestore, Now());
    const TChildResult restore = backup.RunWorker(2);
    ASSERT_EQ(restore.iExitCode, 0) << restore.sOutput;
    EXPECT_EQ(TAppDB::BARecordforArchiveID(interrupted).Info, "Restore failed, the archive is incomplete.");
    EXPECT_EQ(backup.LogRows().back(), "8,2,0,Restore failed, the archive is incomplete.");
    EXPECT_TRUE(HasLine(backup.LogRows(), "7,2,1,The archive is incomplete, its backup did not finish."));

    TAppDB::AddVMJobToQueue(backup.sVmx, 0, interrupted, 0, "", jtDelete, Now());
    backup.QueueOnDemandBackup();
    const TChildResult next = backup.RunWorker(3);
    ASSERT_EQ(next.iExitCode, 0) << next.sOutput;
    EXPECT_FALSE(fs::exists(after.TargetPath)) << after.TargetPath;
    EXPECT_EQ(TAppDB::BARecordforArchiveID(interrupted).Status, bsDeleted);
    const TBackupArchiveRecord fresh = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_NE(fresh.ID, interrupted);
    EXPECT_EQ(fresh.Status, bsSuccess) << fresh.Info;
    EXPECT_EQ(fresh.Info, running ? "Finished." : "Finished");
    TBackupFixtureState::ExpectRowsMatchTheCopies(fresh.ID);
}

// A backup killed between its archive row and the mark that names it: the two land together or not at all,
// so the next launch records the job once.
TEST(InterruptedBackupRowTest, ABackupKilledAsItsArchiveRowIsAddedIsRecordedOnce) {
    TBackupFixtureState backup;
    backup.QueueOnDemandBackup();
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(1'000'000, 10);
    knobs.sHoldStep = TStepHold::cArchiveRowAdded;
    knobs.sStallRelease = backup.db.sandbox.Base() + "/release";
    {
        TChildProcess worker(QuietTestWorkerRequest(backup.db.sandbox, knobs));
        ASSERT_TRUE(HoldsWithin([&] { return FileExists(knobs.sStallRelease + ".held"); }, 120));
        worker.Kill();
    }
    const TChildResult recovery = backup.RunWorker(2);
    ASSERT_EQ(recovery.iExitCode, 0) << recovery.sOutput;
    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string("8,2,0,") + cInterruptedInfo), 1);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_EQ(TAppDB::UnfinishedArchiveIDs(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Machines, InterruptedBackupTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Running") : std::string("ShutDown");
                         });

} // namespace
