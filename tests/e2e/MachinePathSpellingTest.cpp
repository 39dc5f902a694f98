#include "tests/support/DatabaseSupport.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "metadata/JobMetaDataReader.h"
#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "shell/ChildProcess.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The sandbox with the running machine, and what a spelling keeps in place until the test ends: a
// process of the user's whose working folder is the machine's bundle, a folder shut to the user.
class TScene {
public:
    TBackupFixtureState backup;

    ~TScene() {
        if (!m_shut.empty())
            fs::permissions(m_shut, fs::perms::owner_all);
    }
    // The home, the other machines and the backup disk become the account's: the worker acts for it.
    void HandTo(const TTestAccount& account) {
        m_account = account;
        HandHomeTo(backup.db, account);
        GiveTree(backup.sVolume, account);
        GiveTree(backup.db.sandbox.Base() + "/Other Machines", account);
    }
    // A process of the account's (a shell's "sleep") whose working folder is sFolder; its id.
    pid_t HoldFolder(const std::string& sFolder) {
        TActingUser::IdentifyAccount(m_account->uid);
        TSpawnRequest sleep;
        sleep.sProgram = "/bin/sleep";
        sleep.args = {"900"};
        sleep.sDirectory = sFolder;
        sleep.input = TStdStream::ssNull;
        sleep.output = TStdStream::ssNull;
        {
            const TUserRights asUser;
            m_holder = std::make_unique<TChildProcess>(sleep);
        }
        TActingUser::Forget();
        EXPECT_TRUE(m_holder->Started());
        return m_holder->Pid();
    }
    // The account may no longer enter the folder (root still may).
    void ShutToUser(const std::string& sFolder) {
        m_shut = sFolder;
        fs::permissions(sFolder, fs::perms::none);
    }

private:
    std::optional<TTestAccount> m_account;
    std::unique_ptr<TChildProcess> m_holder;
    std::string m_shut;
};

// A way the database and vmrun's list can name a machine by two spellings: the database by another path
// than the real one that vmrun lists, or vmrun by a path relative to a folder it does not name.
struct TSpelling {
    const char* name;
    // Makes what the spelling needs beside the running machine and gives the path the database knows the
    // machine to back up by.
    std::function<std::string(TScene&)> arrange;
    // Whether that path names the running machine, or one that cannot be told from it.
    bool running;
    // Whether the worker acts for an unprivileged account, which owns the home, rather than for root, and
    // that account cannot look at the path vmrun lists.
    bool hidden = false;
    // Whether vmrun lists the running machine by a relative path.
    bool relative = false;
};

// Whether the path vmrun lists can be looked at: where it cannot, no machine, the good one included, can
// be told from the running one.
bool NoneCanBeTold(const TSpelling& spelling) {
    return spelling.hidden || spelling.relative;
}

void PrintTo(const TSpelling& spelling, std::ostream* os) {
    *os << spelling.name;
}

std::string MachinesFolder(const TBackupFixtureState& backup) {
    return backup.db.sandbox.Home() + "/Virtual Machines";
}

// The machine's path below its folder of machines: "<bundle>/<name>.vmx".
std::string BelowMachinesFolder(const TBackupFixtureState& backup) {
    return backup.sVmx.substr(MachinesFolder(backup).size() + 1);
}

// The real worker backs up a machine that runs while the database names it by another spelling of its
// path than vmrun lists: it is backed up from its temporary snapshot, never copied live, also when the
// user cannot look at the path vmrun lists, or vmrun lists a relative path, and so the worker cannot tell
// the two apart. A machine whose
// path differs from the running one's only in letter case is another machine, shut down and copied as
// such. A good backup queued after each ends as it should.
class MachinePathSpellingTest : public ::testing::TestWithParam<TSpelling> {
protected:
    TScene scene;
    TBackupFixtureState& backup = scene.backup;
};

TEST_P(MachinePathSpellingTest, ARunningMachineIsBackedUpFromItsSnapshotOnly) {
    const TSpelling& spelling = GetParam();
    const TSampleMachine good = StandardSampleMachine("Good Machine");
    const std::string goodVmx = good.Write(backup.db.sandbox.Base() + "/Other Machines");
    backup.vmware.Start(backup.sVmx);
    if (spelling.hidden) {
        const std::optional<TTestAccount> account = UnprivilegedAccount();
        REQUIRE_OR_SKIP(account, cNeedsAccount);
        scene.HandTo(*account);
    }
    const std::string spelled = spelling.arrange(scene);
    const std::string listed = backup.vmware.Vmrun({"-T", "Fusion", "list"}).sOutput;
    ASSERT_EQ(listed.find("\n" + spelled + "\n"), std::string::npos) << listed;
    TAppDB::AddVirtualMachine(backup.machine.uuidBios, spelled, backup.machine.name, false);
    TAppDB::AddVirtualMachine(good.uuidBios, goodVmx, good.name, false);
    TAppDB::AddVMJobToQueue(spelled, 0, 0, 0, "", jtOnDemand, Now());
    TAppDB::AddVMJobToQueue(goodVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), 1));
    const TChildResult run = backup.RunWorker(4);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    ASSERT_EQ(backup.LastArchiveID(), 2);

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(1);
    EXPECT_EQ(archive.Status, bsSuccess) << archive.Info;
    EXPECT_EQ(archive.Info, spelling.running ? "Finished." : "Finished");
    EXPECT_EQ(TJobMetaDataReader::Read(archive.TargetPath + "job.metadata").hotBackup, spelling.running);
    const std::vector<std::string> stored = TBackupFixtureState::ArchivedFiles(archive.TargetPath);
    EXPECT_EQ(std::any_of(stored.begin(), stored.end(),
                          [](const std::string& name) { return StartsWith(name, "backupSnapshot/"); }),
              spelling.running);
    TBackupFixtureState::ExpectRowsMatchTheCopies(archive.ID);
    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(HasLine(rows, "3,1,1,"), spelling.running);
    EXPECT_FALSE(backup.HasTemporarySnapshot());

    const TBackupArchiveRecord next = TAppDB::BARecordforArchiveID(2);
    EXPECT_EQ(next.Status, bsSuccess) << next.Info;
    EXPECT_EQ(next.Info, NoneCanBeTold(spelling) ? "Finished." : "Finished");
    // A copy without snapshot ends "Finished", one from a snapshot "Finished.": only the good machine and a
    // machine that was shut down are copied without one, and only when they can be told from the running
    // one.
    const long fromSnapshot = (spelling.running ? 1 : 0) + (NoneCanBeTold(spelling) ? 1 : 0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished"), 2 - fromSnapshot);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished."), fromSnapshot);
    const std::vector<std::string> log = backup.WorkerLog();
    EXPECT_EQ(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) {
                              return StartsWith(line, "Cannot tell whether the running VM ");
                          }),
              NoneCanBeTold(spelling));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, MachinePathSpellingTest,
    ::testing::Values(
        // The user keeps the machines behind a link to their folder.
        TSpelling{"LinkToAFolderOnTheWay",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      const std::string link = b.db.sandbox.Home() + "/VMs";
                      fs::create_directory_symlink(MachinesFolder(b), link);
                      return link + "/" + BelowMachinesFolder(b);
                  },
                  true},
        TSpelling{"StepBackInThePath",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      const std::string bundle = fs::path(b.sVmx).parent_path().filename().string();
                      return ExtractFilePath(b.sVmx) + "../" + bundle + "/./" + ExtractFileName(b.sVmx);
                  },
                  true},
        TSpelling{"DoubledSlash",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      return MachinesFolder(b) + "//" + BelowMachinesFolder(b);
                  },
                  true},
        // A second machine, shut down, whose path is the running one's in other letters.
        TSpelling{"OtherLetterCaseIsAnotherMachine",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      const std::string vmx = StandardSampleMachine("win 10").Write(MachinesFolder(b));
                      EXPECT_EQ(LowerCase(vmx), LowerCase(b.sVmx));
                      return vmx;
                  },
                  false},
        // A process of the user's whose working folder is the bundle leads there past a folder above it
        // that the user may not enter, while vmrun lists the real path.
        TSpelling{"ThroughAProcessPastAShutFolder",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      const pid_t pid = scene.HoldFolder(ExtractFilePath(b.sVmx));
                      scene.ShutToUser(MachinesFolder(b));
                      return "/proc/" + std::to_string(pid) + "/cwd/" + ExtractFileName(b.sVmx);
                  },
                  true, true},
        // vmrun lists the running machine relative to the home, or to its bundle, while the database
        // knows its real path.
        TSpelling{"ListedRelativeToTheHome",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      b.vmware.ListAs(b.sVmx, "Virtual Machines/" + BelowMachinesFolder(b));
                      return b.sVmx;
                  },
                  true, false, true},
        TSpelling{"ListedRelativeToItsBundle",
                  [](TScene& scene) {
                      const TBackupFixtureState& b = scene.backup;
                      b.vmware.ListAs(b.sVmx, "./" + ExtractFileName(b.sVmx));
                      return b.sVmx;
                  },
                  true, false, true}),
    [](const ::testing::TestParamInfo<TSpelling>& param) { return param.param.name; });

} // namespace
