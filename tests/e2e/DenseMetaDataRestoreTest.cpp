#include "tests/support/DatabaseSupport.h"
#include "tests/support/DenseMetaData.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "ini/FileSizeLimits.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A restore needs only the [Job] values at the head of the archive's "job.metadata", and holds no more of
// them than their bound. Each of these files of 32 MiB costs the worker less than a sixteenth of its size
// more than a launch of two plain restores, the archive is restored and the worker goes on with the next
// job: one that lists four and a half million entries in lines of seven bytes (reading the whole file cost
// about its bytes, every entry some fifteen times them), and one whose notes value is that long (past the
// line's bound: read cut to it, the rest passed over unread; holding the value cost about three times it).
// The test writes each file a piece at a time, so that this process never holds the whole text.
TEST(DenseMetaDataRestoreTest, TheWorkerReadsOnlyTheJobValuesAndGoesOn) {
    constexpr size_t cBytes = 32 << 20;
    TDatabaseFixtureState db;
    db.sandbox.WriteEnvironmentFile();
    const std::string volume = db.core.temp.Path() + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
    const std::string vmx = "/VMs/Win 10.vmwarevm/Win 10.vmx";
    const TSampleArchive dense = WriteSampleArchive(ColdArchiveSpec(volume, vmx));
    const TSampleArchive plain = WriteSampleArchive(LaterBackup(ColdArchiveSpec(volume, vmx), 1));
    const std::string chosen = db.core.temp.Path() + "/Restored";
    const std::string metadata = dense.sFolder + "job.metadata";
    fs::create_directories(chosen);
    const auto restore = [&](const std::vector<int>& archives) {
        TDateTime due = IncMilliSeconds(Now(), -60'000);
        for (const int id : archives) {
            TAppDB::AddVMJobToQueue(vmx, 0, id, 0, chosen, jtRestore, due);
            due = IncMilliSeconds(due, 1000);
        }
        TAppDB::disconnectSQLDatabase();
        const TChildResult run = RunTestWorker(db.sandbox, {.iCycles = 4, .iCyclePauseMs = 10}, {}, 180);
        TAppDB::connectToSQLDatabase();
        return run;
    };
    const TChildResult first = restore({plain.ArchiveID, plain.ArchiveID});
    ASSERT_EQ(first.iExitCode, 0) << first.sOutput;
    ASSERT_GT(first.PeakResidentKiB(), 0);
    const struct {
        const char* label;
        std::function<void()> write;
    } cases[] = {
        {"a dense list", [&] { WriteDenseJobMetaData(metadata, cBytes / 7); }},
        {"a long notes value", [&] { WriteJobMetaDataWithNotes(metadata, cBytes); }},
    };
    int restored = 2;
    for (const auto& c : cases) {
        c.write();
        db.Exec("UPDATE BackupArchive SET Info = '' WHERE ID = " + std::to_string(dense.ArchiveID));
        const TChildResult second = restore({dense.ArchiveID, plain.ArchiveID});
        ASSERT_EQ(second.iExitCode, 0) << c.label << "\n" << second.sOutput;
        EXPECT_LE(second.PeakResidentKiB() - first.PeakResidentKiB(), static_cast<long>(cBytes / 16 / 1024))
            << c.label << ": two plain restores " << first.PeakResidentKiB() << " KiB, with the file "
            << second.PeakResidentKiB() << " KiB";
        EXPECT_EQ(TAppDB::BARecordforArchiveID(dense.ArchiveID).Info, "Restored") << c.label;
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM WorkQueue"), 0) << c.label;
        restored += 2;
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM Log WHERE Process = 8 AND Description = 'Restored'"),
                  restored)
            << c.label;
        EXPECT_FALSE(HasLineWith(LogMessages(db.sandbox.WorkerLogFile()), {metadata, "counts as damaged"}))
            << c.label;
    }
}

} // namespace
