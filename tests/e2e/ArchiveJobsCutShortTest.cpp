#include "tests/support/DatabaseSupport.h"
#include "tests/support/DatabaseTrouble.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"
#include "tests/support/UndeletableFile.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/run/InterruptedJobs.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How long a launch may take to reach each point the test waits for.
constexpr int cWaitSeconds = 120;

// What the archive folder holds once a job cut short is recorded.
enum TFolderAfter {
    faPlain,       // the archive's own files and its metadata, as before any compression
    faPlainAndZip, // the same and the zip beside them
    faGone,        // nothing: the folder itself is gone
    faZip,         // the zip and the metadata, as a compression leaves them
    faElsewhere,   // as faPlain, while the row names an empty folder outside the archive tree, which stays
};

// What cuts the job short.
enum TCut {
    cuKill,        // a kill, as a power cut
    cuLock,        // another program's lock that keeps every later write out for a while
    cuWholeLock,   // the same that keeps every read out as well
    cuFailingFile, // a database file that fails every write for a while
    cuReplaced,    // the database file replaced by a copy taken at the step, once the job has ended
};

struct TCutCase {
    const char* label;
    bool bCompressedFirst; // the archive is compressed before the job
    TJobType eJob;
    const char* sStep; // where the job is cut short
    TCut eCut;
    bool bCompressedAfter;
    TFolderAfter eFolderAfter; // faGone: the deletion is finished by its recovery
};

void PrintTo(const TCutCase& c, std::ostream* os) {
    *os << c.label;
}

// A compression, decompression or deletion cut short at one exact step, by a kill (a power cut) or by
// another program's lock that keeps every later write out, through the real worker. Once the job is
// recorded, in the next launch or, for a lock, in the same launch once the lock is gone, the archive's row
// describes what is on the disk, what the job made and did not keep is gone, and the job is recorded once:
// a decompression that follows works, a restore gives back every file with its digest, and a deletion
// leaves nothing of the archive, its folder included.
class ArchiveJobsCutShortTest : public ::testing::TestWithParam<TCutCase> {
protected:
    TDatabaseFixtureState db;
    std::string volume;
    const std::string vmx = "/VMs/Win 10.vmwarevm/Win 10.vmx";
    TSampleArchive archive;
    std::vector<std::string> plain; // the folder's names as the backup left them
    std::string release;

    void SetUp() override {
        db.sandbox.WriteEnvironmentFile();
        volume = db.core.temp.Path() + "/Backup Disk";
        fs::create_directories(volume + "/Tolvane/Archive");
        // A disk large enough that zip prints its progress while it packs.
        archive = WriteSampleArchive(ColdArchiveSpec(volume, vmx, size_t{8} << 20));
        plain = ListFolderNames(archive.sFolder);
        release = db.sandbox.Base() + "/release";
        TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    }
    void Queue(TJobType eJob, const std::string& sTarget = "") const {
        TAppDB::AddVMJobToQueue(vmx, 0, archive.ArchiveID, 0, sTarget, eJob, IncMilliSeconds(Now(), -60'000));
    }
    // A launch of a few cycles that carries out what is queued, the recovery of interrupted jobs first.
    void RunLaunch(int iCycles) const {
        const TChildResult run = RunTestWorker(db.sandbox, ShortLaunch(iCycles), {}, cWaitSeconds);
        ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    }
    bool WorkerLogHas(const std::string& sPart) const {
        return HasLineWith(LogMessages(db.sandbox.WorkerLogFile()), {sPart});
    }
    std::vector<std::string> Outcomes() const {
        std::vector<std::string> outcomes;
        for (const std::string& row : db.ActivityRows())
            if (row.starts_with("8,"))
                outcomes.push_back(row);
        return outcomes;
    }
    bool ArchiveMarkedDeleted() const {
        return db.QueryText("SELECT Deleted FROM BackupArchive WHERE ID = " +
                            std::to_string(archive.ArchiveID)) == "Y";
    }
    std::vector<std::string> FolderAfter(TFolderAfter eFolder) const {
        std::vector<std::string> names = eFolder == faGone ? std::vector<std::string>{} : plain;
        if (eFolder == faZip)
            names = {"job.metadata"};
        if (eFolder == faPlainAndZip || eFolder == faZip)
            names.push_back("Win 10.zip");
        std::sort(names.begin(), names.end());
        return names;
    }
    // Cuts the queued job short at the step; true once it is recorded.
    bool CutShort(const TCutCase& c) const {
        TWorkerKnobs knobs = ShortLaunch(1'000'000);
        knobs.iBusyMs = cTestLockWaitMs;
        if (c.eCut == cuKill) {
            if (!KilledAtStep(db.sandbox, knobs, c.sStep, cWaitSeconds))
                return false;
            RunLaunch(2);
            return true;
        }
        knobs.sHoldStep = c.sStep;
        knobs.sStallRelease = release;
        TChildProcess worker(QuietTestWorkerRequest(db.sandbox, knobs));
        if (!HoldsWithin([&] { return FileExists(release + ".held"); }, cWaitSeconds))
            return false;
        switch (c.eCut) {
        case cuReplaced:
            return ReplacedOnceEnded();
        default:
            return TroubleUntilACycleMetIt(c.eCut == cuFailingFile
                                               ? ImmutableFile(TAppDB::DatabasePath())
                                               : HeldLock(TAppDB::DatabasePath(), c.eCut == cuWholeLock));
        }
    }
    // The trouble begins at the step and lasts until the job has failed at it and a cycle has met it; true
    // once the job is recorded after it.
    bool TroubleUntilACycleMetIt(const std::unique_ptr<TDatabaseTrouble>& trouble) const {
        if (!trouble->Begin())
            return false;
        WriteFileText(release, "");
        const bool waited = HoldsWithin([&] { return WorkerLogHas("the job failed at"); }, cWaitSeconds) &&
                            HoldsWithin(
                                [&] {
                                    return WorkerLogHas("the database is busy") ||
                                           WorkerLogHas("the cycle ends at") ||
                                           WorkerLogHas("the database takes no writes");
                                },
                                cWaitSeconds);
        trouble->End();
        return waited && HoldsWithin([] { return !TAppDB::readCurrentJob().JobActive; }, cWaitSeconds);
    }
    // A copy of the database taken at the step is put in the file's place once the job has ended in the
    // file; true once the job is recorded in the copy.
    bool ReplacedOnceEnded() const {
        const std::string copy = db.sandbox.Base() + "/copy.db";
        db.Exec("VACUUM INTO '" + copy + "'");
        WriteFileText(release, "");
        if (!HoldsWithin([] { return !TAppDB::readCurrentJob().JobActive; }, cWaitSeconds))
            return false;
        TAppDB::disconnectSQLDatabase();
        fs::rename(copy, TAppDB::DatabasePath());
        return HoldsWithin([] { return !TAppDB::readCurrentJob().JobActive; }, cWaitSeconds);
    }
    // The restored bundle's files have the digests of the archive's file rows.
    void ExpectRestoredWhole(const std::string& sChosen) const {
        std::vector<fs::path> bundles;
        for (const auto& entry : fs::directory_iterator(sChosen))
            bundles.push_back(entry.path());
        ASSERT_EQ(bundles.size(), 1u);
        for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(archive.ArchiveID)) {
            if (line.FileName.ends_with(".vmx"))
                continue;
            EXPECT_EQ(Md5OfFile((bundles[0] / line.FileName).string()), line.Hash) << line.FileName;
        }
    }
};

TEST_P(ArchiveJobsCutShortTest, TheRowTellsWhatIsOnTheDiskAndTheNextJobsWork) {
    const TCutCase& c = GetParam();
    if (c.eCut == cuFailingFile) {
        const std::string probe = db.core.temp.Path() + "/probe";
        WriteFileText(probe, "");
        REQUIRE_OR_SKIP(TUndeletableFile(probe).Set(), cNeedsImmutableFlag);
    }
    if (c.bCompressedFirst) {
        Queue(jtZip);
        ASSERT_NO_FATAL_FAILURE(RunLaunch(2));
        ASSERT_TRUE(TAppDB::BARecordforArchiveID(archive.ArchiveID).bCompressed);
    }
    const std::string elsewhere = db.core.temp.Path() + "/Elsewhere/";
    if (c.eFolderAfter == faElsewhere) {
        fs::create_directories(elsewhere);
        db.Exec("UPDATE BackupArchive SET TargetPath = '" + elsewhere +
                "' WHERE ID = " + std::to_string(archive.ArchiveID));
    }
    const size_t outcomesBefore = Outcomes().size();
    const std::string cutTarget = db.core.temp.Path() + "/Restored while cut short";
    fs::create_directories(cutTarget);
    Queue(c.eJob, c.eJob == jtRestore ? cutTarget : "");
    ASSERT_TRUE(CutShort(c)) << LogMessages(db.sandbox.WorkerLogFile()).back();

    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(archive.ArchiveID);
    const std::vector<std::string> outcomes = Outcomes();
    // Recorded once, in one row.
    ASSERT_EQ(outcomes.size(), outcomesBefore + 1);
    EXPECT_EQ(outcomes.back(), std::to_string(bpFinished) + "," +
                                   std::to_string(row.Status == bsDeleted ? bsSuccess : row.Status) + ",0," +
                                   row.Info);
    EXPECT_EQ(ListFolderNames(archive.sFolder), FolderAfter(c.eFolderAfter));
    if (c.eFolderAfter == faGone) {
        // Nothing of the archive is left: the recovery finished the deletion.
        EXPECT_EQ(row.Status, bsDeleted);
        EXPECT_EQ(row.Info, "Deleted");
        EXPECT_TRUE(ArchiveMarkedDeleted());
        EXPECT_FALSE(fs::exists(archive.sFolder));
        return;
    }
    EXPECT_EQ(row.Status, bsFailed);
    // A job the worker stopped during says so; one that this launch could not record says why.
    const std::string unrecorded = UnrecordedEndInfo("");
    switch (c.eCut) {
    case cuKill:
        EXPECT_EQ(row.Info, cInterruptedInfo);
        break;
    case cuReplaced:
        EXPECT_EQ(row.Info, UnrecordedEndInfo("the database file was replaced while the job ran"));
        break;
    default:
        EXPECT_TRUE(row.Info.starts_with(unrecorded.substr(0, unrecorded.size() - 1))) << row.Info;
    }
    EXPECT_EQ(row.bCompressed, c.bCompressedAfter);
    EXPECT_EQ(row.ZipFileName, c.bCompressedAfter ? "Win 10.zip" : "");
    EXPECT_FALSE(ArchiveMarkedDeleted());
    if (c.eFolderAfter == faElsewhere) {
        EXPECT_TRUE(fs::is_directory(elsewhere));
        return;
    }

    // What follows works on the archive as its row describes it.
    const std::string chosen = db.core.temp.Path() + "/Restored";
    fs::create_directories(chosen);
    if (c.bCompressedAfter)
        Queue(jtUnZip);
    Queue(jtRestore, chosen);
    Queue(jtDelete);
    ASSERT_NO_FATAL_FAILURE(RunLaunch(4));
    std::vector<std::string> expected;
    if (c.bCompressedAfter)
        expected.push_back("8,9,0,Decompressed");
    expected.push_back("8,1,0,Restored");
    expected.push_back("8,1,0,Deleted");
    const std::vector<std::string> later = Outcomes();
    EXPECT_EQ(std::vector<std::string>(later.begin() + static_cast<long>(outcomes.size()), later.end()),
              expected);
    ExpectRestoredWhole(chosen);
    EXPECT_FALSE(fs::exists(archive.sFolder));
    EXPECT_TRUE(ArchiveMarkedDeleted());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ArchiveJobsCutShortTest,
    ::testing::Values(
        TCutCase{"CompressLockedWhileZipRuns", false, jtZip, TStepHold::cZipRunning, cuLock, false, faPlain},
        TCutCase{"CompressKilledWhileZipRuns", false, jtZip, TStepHold::cZipRunning, cuKill, false, faPlain},
        TCutCase{"CompressLockedOnceTheZipIsChecked", false, jtZip, TStepHold::cZipChecked, cuLock, false,
                 faPlain},
        TCutCase{"CompressKilledOnceTheZipIsChecked", false, jtZip, TStepHold::cZipChecked, cuKill, false,
                 faPlain},
        // The copy's row names the zip but says plain, while the disk holds only the zip: the zip is the
        // archive, never a leftover.
        TCutCase{"CompressReplacedOnceTheZipIsChecked", false, jtZip, TStepHold::cZipChecked, cuReplaced,
                 true, faZip},
        TCutCase{"DecompressLockedBeforeTheRowSaysPlain", true, jtUnZip, TStepHold::cUnzipped, cuLock, true,
                 faPlainAndZip},
        TCutCase{"DecompressKilledBeforeTheRowSaysPlain", true, jtUnZip, TStepHold::cUnzipped, cuKill, true,
                 faPlainAndZip},
        TCutCase{"DecompressKilledOnceTheZipIsGone", true, jtUnZip, TStepHold::cZipRemoved, cuKill, false,
                 faPlain},
        TCutCase{"DeleteKilledOnceTaken", false, jtDelete, TStepHold::cTaken, cuKill, false, faPlain},
        // An empty folder outside the archive tree is no archive's, so the recovery leaves it alone.
        TCutCase{"DeleteKilledOnceTakenOfAFolderOutsideTheTree", false, jtDelete, TStepHold::cTaken, cuKill,
                 false, faElsewhere},
        // The lock meets the job's first write, and the job is recorded with it: nothing read between the
        // take and the job's start can drop the job.
        TCutCase{"DeleteLockedOnceTaken", false, jtDelete, TStepHold::cTaken, cuWholeLock, false, faPlain},
        TCutCase{"DeleteKilledOnceItsArchiveIsEmptied", false, jtDelete, TStepHold::cArchiveEmptied, cuKill,
                 false, faGone},
        TCutCase{"DeleteKilledBeforeItsMark", false, jtDelete, TStepHold::cDeletedMark, cuKill, false,
                 faGone},
        TCutCase{"DeleteFailingFileBeforeItsMark", false, jtDelete, TStepHold::cDeletedMark, cuFailingFile,
                 false, faGone},
        TCutCase{"DeleteReplacedBeforeItsMark", true, jtDelete, TStepHold::cDeletedMark, cuReplaced, false,
                 faGone},
        TCutCase{"RestoreReplacedOnceTaken", false, jtRestore, TStepHold::cTaken, cuReplaced, false,
                 faPlain}),
    [](const ::testing::TestParamInfo<TCutCase>& param) { return std::string(param.param.label); });

} // namespace
