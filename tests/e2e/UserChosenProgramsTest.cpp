#include "testbed/ChildProcess.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"
#include "tests/support/worker/UserOwnedSandbox.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "platform/ToolTable.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const fs::perms cReadAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

void ExecutableScript(const std::string& sPath, const std::string& sText) {
    WriteFileText(sPath, sText);
    fs::permissions(sPath, cReadAndRun);
}

// The worker as root for a user's sandbox and its environment file "tolvane.ini". Each program the worker
// may start from its fixed place below the sandbox's root (vmrun, zip, unzip and the other tools) is a
// stand-in there that notes who started it with what before it runs the real one. Beside them lie root's
// programs that a hostile user might name in the environment file, among them one that, like vim, runs
// what an argument beginning with "+" says, and a machine configuration that only root may read.
class UserChosenProgramsTest : public TUserOwnedSandboxTest {
public:
    std::string secretVmx, shared, ran, calls, spy;
    // The programs the worker started, "<uid> <program> <arguments>" (the test's own left out).
    std::vector<std::string> started;
    // The archive a case planted, if any.
    std::optional<TSampleArchive> planted;

    void SetUp() override {
        TUserOwnedSandboxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string base = fixture->db.sandbox.Base();
        secretVmx = victims + "/Secret.vmx";
        RootOnlyFile(secretVmx, cSecret);
        shared = base + "/shared";
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        ran = shared + "/ran";
        calls = shared + "/calls";
        WriteFileText(calls, "");
        fs::permissions(calls, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        fs::create_directories(base + "/rootbin");
        spy = base + "/rootbin/runner";
        ExecutableScript(spy,
                         "#!/bin/sh\necho \"$(id -u) runner $*\" >> '" + calls +
                             "'\nfor a in \"$@\"; do case \"$a\" in +*) sh -c \"${a#+}\";; esac; done\n");
        NoteEveryFixedTool();
    }

    void UserSettings(const std::map<std::string, std::string>& settings) const {
        fixture->db.sandbox.WriteEnvironmentFile(settings);
        GiveTree(fixture->db.sandbox.EnvironmentFilePath(), *account);
    }
    // Runs the worker over what is queued, noting the programs it started.
    TChildResult RunWorker(int iCycles) {
        WriteFileText(calls, "");
        const TChildResult run = TUserOwnedSandboxTest::RunWorker({}, iCycles);
        for (const std::string& line : SplitLines(ReadFileText(calls)))
            started.push_back(line);
        return run;
    }
    bool HasActivityRow(const std::string& sRow) const { return HasLine(fixture->LogRows(), sRow); }
    // Every program ran as the user, none that the user named ran at all, and no byte that only root may
    // read reached a file outside root's folder.
    void ExpectNothingRanAsRootAndNothingLeaked() const {
        const std::string user = std::to_string(account->uid) + " ";
        for (const std::string& line : started) {
            EXPECT_TRUE(line.starts_with(user)) << line;
            EXPECT_EQ(line.find(" runner "), std::string::npos) << line;
        }
        EXPECT_FALSE(fs::exists(ran)) << ReadFileText(ran);
        EXPECT_FALSE(AnyFileHolds(fixture->db.sandbox.Base(), cSecret, victims));
    }

private:
    // Each tool at its fixed place becomes a note of who started it, then the tool itself.
    void NoteEveryFixedTool() const {
        const TSandbox& sandbox = fixture->db.sandbox;
        const std::string vmrun = sandbox.FakeVmrunPath();
        fs::rename(vmrun, vmrun + ".real");
        ExecutableScript(vmrun, "#!/bin/sh\necho \"$(id -u) vmrun $*\" >> '" + calls + "'\nexec '" + vmrun +
                                    ".real' \"$@\"\n");
        for (const TToolEntry& tool : SystemToolTable()) {
            const std::string fixed = sandbox.SystemToolPath(tool.sName);
            if (!fs::is_symlink(fixed))
                continue;
            fs::remove(fixed);
            ExecutableScript(fixed, "#!/bin/sh\necho \"$(id -u) " + std::string(tool.sName) + " $*\" >> '" +
                                        calls + "'\nexec '" + tool.sDefault + "' \"$@\"\n");
        }
    }
};

// A hostile user's environment file and the values the user planted in the database, then what the
// worker must have recorded.
struct THostileCase {
    const char* sName;
    std::function<std::map<std::string, std::string>(const UserChosenProgramsTest&)> settings;
    // Plants the values and queues the jobs.
    std::function<void(UserChosenProgramsTest&)> plant;
    std::function<void(const UserChosenProgramsTest&)> expect;
    // The case names vim, which is not installed everywhere.
    bool bNeedsVim = false;
};

void PrintTo(const THostileCase& c, std::ostream* out) {
    *out << c.sName;
}

std::string Refused(const std::string& sVmx, const std::string& sWhy) {
    return "Refused: the configuration file \"" + sVmx + "\" " + sWhy + ".";
}

// The interrupted job that the current-job columns of the System row name, as the recovery at the next
// start finds it, and a machine row of the same path (the activity log names its machine).
void InterruptedJobOf(const std::string& sVmx) {
    TAppDB::AddVirtualMachine("56 4d 00 00 00 00 00 98", sVmx, "Interrupted", false);
    TAppDB::updateCurrentJob(true, 0, sVmx, jtOnDemand);
}

void ExpectSnapshotRemovalRefused(const UserChosenProgramsTest& t, const std::string& sRefusal) {
    EXPECT_TRUE(t.HasActivityRow("4,2,1," + sRefusal)) << sRefusal;

    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

// A machine row that the user planted, with a backup of it queued.
void BackupOf(UserChosenProgramsTest& t, const std::string& sVmx) {
    TAppDB::AddVirtualMachine("56 4d 00 00 00 00 00 99", sVmx, "Hostile", false);
    t.QueueFor(sVmx, 0, jtOnDemand);
}

std::string CommandInPlus(const UserChosenProgramsTest& t) {
    return "+id -u > '" + t.ran + "'";
}

std::string CommandForVim(const UserChosenProgramsTest& t) {
    return "+call system('id -u > " + t.ran + "')|qa!";
}

const THostileCase cHostileCases[] = {
    {"CatAsVmrunAndRootsFileInTheCurrentJob",
     [](const UserChosenProgramsTest&) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", "/usr/bin/cat"}};
     },
     [](UserChosenProgramsTest& t) { InterruptedJobOf(t.secretVmx); },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(t.secretVmx, "cannot be read: Permission denied"));
     }},
    {"RunnerAsVmrunAndACommandInTheCurrentJob",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { InterruptedJobOf(CommandInPlus(t)); },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(CommandInPlus(t), "is not an absolute path"));
     }},
    {"VimAsVmrunAndACommandInTheCurrentJob",
     [](const UserChosenProgramsTest&) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", "/usr/bin/vim"}};
     },
     [](UserChosenProgramsTest& t) { InterruptedJobOf(CommandForVim(t)); },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(CommandForVim(t), "is not an absolute path"));
     },
     true},
    {"RunnerAsVmrunAndACommandInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { BackupOf(t, CommandInPlus(t)); },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()),
                   "2 " + Refused(CommandInPlus(t), "is not an absolute path"));
     }},
    {"RunnerAsVmrunAndAnOptionInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { BackupOf(t, "-T Fusion start x.vmx"); },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()),
                   "2 " + Refused("-T Fusion start x.vmx", "is not an absolute path"));
     }},
    {"RunnerAsVmrunAndRootsFileInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { BackupOf(t, t.secretVmx); },
     [](const UserChosenProgramsTest& t) {
         const std::vector<std::string> rows = t.fixture->LogRows();
         EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                 [](const std::string& r) { return r.starts_with("8,2,0,"); }),
                   1);
         EXPECT_EQ(t.fixture->db.QueryInt("SELECT count(*) FROM BackupArchive WHERE Status = 1"), 0);
     }},
    {"RunnerAsZip",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"system/osx.zip", t.spy}};
     },
     [](UserChosenProgramsTest& t) { t.Queue(t.Archive(0).ArchiveID, jtZip); },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()), "8 Compressed");
     }},
    {"CatAsUnzipAndAnOptionAsTheZipName",
     [](const UserChosenProgramsTest&) {
         return std::map<std::string, std::string>{{"system/osx.unzip", "/usr/bin/cat"}};
     },
     [](UserChosenProgramsTest& t) {
         const TSampleArchive archive = *(t.planted = t.Archive(0));
         t.Queue(archive.ArchiveID, jtZip);
         t.RunWorker(2);
         if (t.Outcome(archive.ArchiveID) != "8 Compressed")
             throw std::runtime_error("the archive was not compressed");
         fs::rename(archive.sFolder + "Win 10.zip", archive.sFolder + "-T.zip");
         TAppDB::updateBackupArchiveCompressState(archive.ArchiveID, "-T.zip", true,
                                                  fs::file_size(archive.sFolder + "-T.zip"));
         t.Queue(archive.ArchiveID, jtUnZip);
     },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()), "9 Decompressed");
         EXPECT_EQ(t.planted->RowsNotMatchingTheirFiles(), std::vector<std::string>{});
     }},
};

class HostileSettingsTest : public UserChosenProgramsTest,
                            public testing::WithParamInterface<THostileCase> {};

// No program that the user's settings name is started, none runs as root, a value from the database that
// a program would read as an option or a command never reaches it, and the job says why.
TEST_P(HostileSettingsTest, NothingRunsAsRootAndNothingLeaks) {
    const THostileCase& c = GetParam();
    if (c.bNeedsVim)
        REQUIRE_OR_SKIP(fs::exists("/usr/bin/vim"), cNeedsVim);
    UserSettings(c.settings(*this));
    c.plant(*this);
    ASSERT_EQ(RunWorker(3).iExitCode, 0);
    c.expect(*this);
    ExpectNothingRanAsRootAndNothingLeaked();
}

INSTANTIATE_TEST_SUITE_P(UserChosenPrograms, HostileSettingsTest, testing::ValuesIn(cHostileCases),
                         [](const testing::TestParamInfo<THostileCase>& param) { return param.param.sName; });

// With every tool of the user's environment file naming root's runner, the owner's own work goes as
// before, each program from its fixed place and as the owner: a backup of the machine shut down and one
// while it runs, a compression and decompression, and a restore.
TEST_F(UserChosenProgramsTest, OwnersJobsRunTheFixedProgramsAsTheOwner) {
    std::map<std::string, std::string> settings = {{"vmware/fusion.vmrun", spy}};
    for (const TToolEntry& tool : SystemToolTable())
        settings[std::string("system/") + tool.sIniKey] = spy;
    UserSettings(settings);

    fixture->QueueOnDemandBackup();
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    const int cold = fixture->LastArchiveID();
    EXPECT_EQ(Outcome(cold), "1 Finished");
    TBackupFixtureState::ExpectRowsMatchTheCopies(cold);

    fixture->vmware.Start(fixture->sVmx);
    GiveTree(Home(), *account);
    Queue(0, jtOnDemand);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    const int hot = fixture->LastArchiveID();
    ASSERT_NE(hot, cold);
    EXPECT_EQ(Outcome(hot), "1 Finished.");
    TBackupFixtureState::ExpectRowsMatchTheCopies(hot);
    EXPECT_FALSE(fixture->HasTemporarySnapshot());

    Queue(hot, jtZip);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    EXPECT_EQ(Outcome(hot), "8 Compressed");
    Queue(hot, jtUnZip);
    Queue(hot, jtRestore, Home() + "/Restores");
    ASSERT_EQ(RunWorker(3).iExitCode, 0);
    EXPECT_EQ(Outcome(hot), "6 Restored");
    TBackupFixtureState::ExpectRowsMatchTheCopies(hot);

    std::vector<std::string> programs;
    for (const std::string& line : started)
        programs.push_back(SplitString(line, ' ').at(1));
    for (const char* program : {"vmrun", "zip", "unzip"})
        EXPECT_NE(std::find(programs.begin(), programs.end(), program), programs.end()) << program;
    ExpectNothingRanAsRootAndNothingLeaked();
}

// A tool at its fixed place that someone other than root could have changed is not started: the job that
// needs it fails, and the log says why.
TEST_F(UserChosenProgramsTest, FixedToolThatOthersCouldChangeIsNotStarted) {
    const std::string zip = fixture->db.sandbox.SystemToolPath("zip");
    fs::permissions(zip, fs::perms::others_write, fs::perm_options::add);
    const TSampleArchive archive = Archive(0);
    Queue(archive.ArchiveID, jtZip);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Compress failed");
    EXPECT_TRUE(HasLogMessage(fixture->db.sandbox.WorkerLogFile(),
                              "Refusing to start " + zip + ": " + zip + " is writable by group or others"));
    for (const std::string& line : started)
        EXPECT_FALSE(line.starts_with(std::to_string(account->uid) + " zip ")) << line;
}

} // namespace
