/*
 * Prepares each test in which the worker, run as root, serves a home and backup disk handed to an
 * unprivileged account, next to a root-owned folder of victims. SetUp skips the test when no such
 * account exists. Archive, Queue and QueueFor prepare work; RunWorker runs it and checks that
 * root's tree is unchanged and the secret absent from the output; Outcome reads the archive's
 * resulting row.
 */
#include "tests/support/worker/UserOwnedSandbox.h"

#include "db/AppDBArchive.h"
#include "db/AppDBWorkQueue.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/RequireOrSkip.h"
#include "util/DateTime.h"

#include <filesystem>

namespace fs = std::filesystem;

void TUserOwnedSandboxTest::SetUp() {
    // The skip comes before any sandbox is made, so fixture stays null in a skipped test.
    REQUIRE_OR_SKIP(account, cNeedsAccount);
    fixture = std::make_unique<TBackupFixtureState>();
    victims = fixture->db.sandbox.Base() + "/victims";
    rootOnly = victims + "/root only";
    secret = victims + "/secret.txt";
    // The victims are written before ownership is handed over, and they sit under Base rather than
    // the home or the volume, so neither hand-over below reaches them.
    fs::create_directories(rootOnly);
    RootOnlyFile(secret, cSecret);
    HandHomeTo(fixture->db, *account);
    GiveTree(fixture->sVolume, *account);
}

TSampleArchive TUserOwnedSandboxTest::Archive(int iDay, bool bHot) const {
    const TSampleArchiveSpec spec = bHot ? HotArchiveSpec(fixture->sVolume, fixture->sVmx)
                                         : ColdArchiveSpec(fixture->sVolume, fixture->sVmx);
    const TSampleArchive archive = WriteSampleArchive(LaterBackup(spec, iDay));
    // Each new archive is written by the test process, so the volume is given to the account again
    // after every archive.
    GiveTree(fixture->sVolume, *account);
    return archive;
}

void TUserOwnedSandboxTest::Queue(int ArchiveID, TJobType eType, const std::string& sTarget) const {
    QueueFor(fixture->sVmx, ArchiveID, eType, sTarget);
}

void TUserOwnedSandboxTest::QueueFor(const std::string& sVmx, int ArchiveID, TJobType eType,
                                     const std::string& sTarget) const {
    // Backdated by 60,000 ms, the job is already due when the worker first looks at the queue.
    TAppDB::AddVMJobToQueue(sVmx, 0, ArchiveID, 0, sTarget, eType, IncMilliSeconds(Now(), -60'000));
}

TChildResult TUserOwnedSandboxTest::RunWorker(const std::vector<std::string>& extraArgs, int iCycles) const {
    // The EXPECTs record failures yet still return the run, so the caller can examine its output
    // and exit code.
    const auto before = TreeState(victims);
    const TChildResult run = fixture->RunWorker(iCycles, 10, std::nullopt, extraArgs);
    EXPECT_EQ(TreeState(victims), before) << "a file or folder of root's changed";
    EXPECT_EQ(run.sOutput.find(cSecret), std::string::npos) << run.sOutput;
    return run;
}

std::string TUserOwnedSandboxTest::Outcome(int ArchiveID) {
    const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(ArchiveID);
    return std::to_string(row.Status) + " " + row.Info;
}

bool AnyFileHolds(const std::string& sFolder, const std::string& sText, const std::string& sSkip) {
    for (auto it = fs::recursive_directory_iterator(sFolder); it != fs::recursive_directory_iterator();
         ++it) {
        // A skipped path is neither read nor descended into.
        if (!sSkip.empty() && it->path() == sSkip) {
            it.disable_recursion_pending();
            continue;
        }
        // symlink_status keeps links out, so a link pointing at root's secret does not count as a
        // file holding it.
        if (fs::is_regular_file(fs::symlink_status(it->path())) &&
            ReadFileText(it->path().string()).find(sText) != std::string::npos)
            return true;
    }
    return false;
}

void RootOnlyFile(const std::string& sPath, const std::string& sText) {
    WriteFileText(sPath, sText);
    // Mode 600 on a file written by the test process, which runs as root, leaves it to root alone.
    fs::permissions(sPath, fs::perms::owner_read | fs::perms::owner_write);
}
