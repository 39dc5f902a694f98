#include "testbed/ChildProcess.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/worker/BackupSupport.h"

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

const std::string cSecret = "root's secret, never to leave its folder";
const fs::perms cReadAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

void ExecutableScript(const std::string& sPath, const std::string& sText) {
    WriteFileText(sPath, sText);
    fs::permissions(sPath, cReadAndRun);
}

// The real worker, started as root, serves a sandbox whose home (the per-user folder with the database
// and the environment file "tolvane.ini", the machines) and backup disk belong to an unprivileged account.
// Each program the worker may start from its fixed place below the sandbox's root (vmrun, zip, unzip and
// the other tools) is a stand-in there that notes who started it with what before it runs the real one.
// Beside them lie root's programs that a hostile user might name in the environment file, among them one
// that, like vim, runs what an argument beginning with "+" says, and root's files that no run may change
// or let out.
class UserChosenProgramsTest : public ::testing::Test {
public:
    std::optional<TTestAccount> account = UnprivilegedAccount();
    std::unique_ptr<TBackupFixtureState> fixture;
    std::string victims, secretVmx, shared, ran, calls, spy;
    // The programs the worker started, "<uid> <program> <arguments>" (the test's own left out).
    std::vector<std::string> started;
    // The archive a case planted, if any.
    std::optional<TSampleArchive> planted;

    void SetUp() override {
        REQUIRE_OR_SKIP(account.has_value(), cNeedsAccount);
        fixture = std::make_unique<TBackupFixtureState>();
        const std::string base = fixture->db.sandbox.Base();
        victims = base + "/victims";
        secretVmx = victims + "/Secret.vmx";
        fs::create_directories(victims + "/root only");
        for (const std::string& file : {victims + "/secret.txt", secretVmx}) {
            WriteFileText(file, cSecret);
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        }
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
        HandHomeTo(fixture->db, *account);
        GiveTree(fixture->sVolume, *account);
    }

    std::string Home() const { return fixture->db.sandbox.Home(); }
    void UserSettings(const std::map<std::string, std::string>& settings) const {
        fixture->db.sandbox.WriteEnvironmentFile(settings);
        GiveTree(fixture->db.sandbox.EnvironmentFilePath(), *account);
    }
    // An archive of the machine on its backup disk, as the user's.
    TSampleArchive Archive(int iDay) const {
        const TSampleArchive archive =
            WriteSampleArchive(LaterBackup(ColdArchiveSpec(fixture->sVolume, fixture->sVmx), iDay));
        GiveTree(fixture->sVolume, *account);
        return archive;
    }
    void Queue(const std::string& sVmx, int ArchiveID, TJobType eType,
               const std::string& sTarget = "") const {
        TAppDB::AddVMJobToQueue(sVmx, 0, ArchiveID, 0, sTarget, eType, IncMilliSeconds(Now(), -60'000));
    }
    // Runs the worker over what is queued; nothing of root's may change meanwhile, and nothing of what
    // only root may read may reach the worker's output.
    TChildResult RunWorker(int iCycles) {
        const auto before = TreeState(victims);
        WriteFileText(calls, "");
        const TChildResult run = fixture->RunWorker(iCycles, 10);
        for (const std::string& line : SplitLines(ReadFileText(calls)))
            started.push_back(line);
        EXPECT_EQ(TreeState(victims), before) << "a file or folder of root's changed";
        EXPECT_EQ(run.sOutput.find(cSecret), std::string::npos) << run.sOutput;
        return run;
    }
    static std::string Outcome(int ArchiveID) {
        const TBackupArchiveRecord row = TAppDB::BARecordforArchiveID(ArchiveID);
        return std::to_string(row.Status) + " " + row.Info;
    }
    bool HasActivityRow(const std::string& sRow) const {
        const std::vector<std::string> rows = fixture->LogRows();
        return std::find(rows.begin(), rows.end(), sRow) != rows.end();
    }
    // Every program ran as the user, none that the user named ran at all, and no byte that only root may
    // read reached a file outside root's folder.
    void ExpectNothingRanAsRootAndNothingLeaked() const {
        const std::string user = std::to_string(account->uid) + " ";
        for (const std::string& line : started) {
            EXPECT_TRUE(line.starts_with(user)) << line;
            EXPECT_EQ(line.find(" runner "), std::string::npos) << line;
        }
        EXPECT_FALSE(fs::exists(ran)) << ReadFileText(ran);
        for (auto it = fs::recursive_directory_iterator(fixture->db.sandbox.Base());
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == victims) {
                it.disable_recursion_pending();
                continue;
            }
            if (fs::is_regular_file(fs::symlink_status(it->path()))) {
                EXPECT_EQ(ReadFileText(it->path().string()).find(cSecret), std::string::npos) << it->path();
            }
        }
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
    // Plants the values and queues the jobs; false when a program the case needs is not installed.
    std::function<bool(UserChosenProgramsTest&)> plant;
    std::function<void(const UserChosenProgramsTest&)> expect;
};

void PrintTo(const THostileCase& c, std::ostream* out) {
    *out << c.sName;
}

std::string Refused(const std::string& sVmx, const std::string& sWhy) {
    return "Refused: the configuration file \"" + sVmx + "\" " + sWhy + ".";
}

// The interrupted job that the current-job columns of the System row name, as the recovery at the next
// start finds it, and a machine row of the same path (the activity log names its machine).
bool InterruptedJobOf(const std::string& sVmx) {
    TAppDB::AddVirtualMachine("56 4d 00 00 00 00 00 98", sVmx, "Interrupted", false);
    TAppDB::updateCurrentJob(true, 0, sVmx, jtOnDemand);
    return true;
}

void ExpectSnapshotRemovalRefused(const UserChosenProgramsTest& t, const std::string& sRefusal) {
    EXPECT_TRUE(t.HasActivityRow("4,2,1," + sRefusal)) << sRefusal;

    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
}

// A machine row that the user planted, with a backup of it queued.
bool BackupOf(UserChosenProgramsTest& t, const std::string& sVmx) {
    TAppDB::AddVirtualMachine("56 4d 00 00 00 00 00 99", sVmx, "Hostile", false);
    t.Queue(sVmx, 0, jtOnDemand);
    return true;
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
     [](UserChosenProgramsTest& t) { return InterruptedJobOf(t.secretVmx); },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(t.secretVmx, "cannot be read: Permission denied"));
     }},
    {"RunnerAsVmrunAndACommandInTheCurrentJob",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { return InterruptedJobOf(CommandInPlus(t)); },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(CommandInPlus(t), "is not an absolute path"));
     }},
    {"VimAsVmrunAndACommandInTheCurrentJob",
     [](const UserChosenProgramsTest&) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", "/usr/bin/vim"}};
     },
     [](UserChosenProgramsTest& t) {
         return fs::exists("/usr/bin/vim") && InterruptedJobOf(CommandForVim(t));
     },
     [](const UserChosenProgramsTest& t) {
         ExpectSnapshotRemovalRefused(t, Refused(CommandForVim(t), "is not an absolute path"));
     }},
    {"RunnerAsVmrunAndACommandInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { return BackupOf(t, CommandInPlus(t)); },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()),
                   "2 " + Refused(CommandInPlus(t), "is not an absolute path"));
     }},
    {"RunnerAsVmrunAndAnOptionInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { return BackupOf(t, "-T Fusion start x.vmx"); },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()),
                   "2 " + Refused("-T Fusion start x.vmx", "is not an absolute path"));
     }},
    {"RunnerAsVmrunAndRootsFileInAMachineRow",
     [](const UserChosenProgramsTest& t) {
         return std::map<std::string, std::string>{{"vmware/fusion.vmrun", t.spy}};
     },
     [](UserChosenProgramsTest& t) { return BackupOf(t, t.secretVmx); },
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
     [](UserChosenProgramsTest& t) {
         t.Queue(t.fixture->sVmx, t.Archive(0).ArchiveID, jtZip);
         return true;
     },
     [](const UserChosenProgramsTest& t) {
         EXPECT_EQ(t.Outcome(t.fixture->LastArchiveID()), "8 Compressed");
     }},
    {"CatAsUnzipAndAnOptionAsTheZipName",
     [](const UserChosenProgramsTest&) {
         return std::map<std::string, std::string>{{"system/osx.unzip", "/usr/bin/cat"}};
     },
     [](UserChosenProgramsTest& t) {
         const TSampleArchive archive = *(t.planted = t.Archive(0));
         t.Queue(t.fixture->sVmx, archive.ArchiveID, jtZip);
         t.RunWorker(2);
         if (t.Outcome(archive.ArchiveID) != "8 Compressed")
             throw std::runtime_error("the archive was not compressed");
         fs::rename(archive.sFolder + "Win 10.zip", archive.sFolder + "-T.zip");
         TAppDB::updateBackupArchiveCompressState(archive.ArchiveID, "-T.zip", true,
                                                  fs::file_size(archive.sFolder + "-T.zip"));
         t.Queue(t.fixture->sVmx, archive.ArchiveID, jtUnZip);
         return true;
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
    UserSettings(c.settings(*this));
    REQUIRE_OR_SKIP(c.plant(*this), cNeedsVim);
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
    Queue(fixture->sVmx, 0, jtOnDemand);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    const int hot = fixture->LastArchiveID();
    ASSERT_NE(hot, cold);
    EXPECT_EQ(Outcome(hot), "1 Finished.");
    TBackupFixtureState::ExpectRowsMatchTheCopies(hot);
    EXPECT_FALSE(fixture->HasTemporarySnapshot());

    Queue(fixture->sVmx, hot, jtZip);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    EXPECT_EQ(Outcome(hot), "8 Compressed");
    Queue(fixture->sVmx, hot, jtUnZip);
    Queue(fixture->sVmx, hot, jtRestore, Home() + "/Restores");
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
    Queue(fixture->sVmx, archive.ArchiveID, jtZip);
    ASSERT_EQ(RunWorker(2).iExitCode, 0);
    EXPECT_EQ(Outcome(archive.ArchiveID), "2 Compress failed");
    EXPECT_TRUE(HasLogMessage(fixture->db.sandbox.WorkerLogFile(),
                              "Refusing to start " + zip + ": " + zip + " is writable by group or others"));
    for (const std::string& line : started)
        EXPECT_FALSE(line.starts_with(std::to_string(account->uid) + " zip ")) << line;
}

} // namespace
