/*
 * Runs the desktop start-up checks end to end inside a sandbox whose home folder and system root
 * replace those of this process. The fixture builds a bundle with the built template database and
 * Info.plist, and it installs a fake hypervisor bundle. Each test calls InitialisationChecks on
 * the bundle's executable path. It then inspects the globals that call sets, the environment and
 * settings files it writes, the database connection, the log and the notices gathered in the
 * fixture state. Notices are cleared before every repeated call, so each comparison sees only the
 * notices of the latest call.
 */
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"
#include "desktop/startup/CurrentUser.h"
#include "desktop/startup/InitialisationChecks.h"
#include "process/ProcessSettings.h"

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every entry below a folder with its size (folders 0), to see whether anything was created or written.
std::map<std::string, uintmax_t> Tree(const std::string& sFolder) {
    // Folders map to 0 and files to their size, so two trees differ when any entry appears,
    // disappears or changes size.
    std::map<std::string, uintmax_t> tree;
    // recursive_directory_iterator throws filesystem_error if sFolder does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(sFolder))
        tree[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return tree;
}

// The tool's path when this machine has it: the discovery's answer.
std::string Present(const std::string& sPath) {
    // An empty result makes the expected environment line read "key=" and the expected global stay
    // empty.
    return fs::exists(sPath) ? sPath : "";
}

// Each row pairs the key written under [system] in the environment file with the path checked for
// that tool. Expected lines follow the row order. A path that is absent on this machine also
// expects a "File ... does not exist." notice.
const char* const cToolLines[][2] = {
    {"osx.rsync", "/usr/bin/rsync"},
    {"osx.tar", "/usr/bin/tar"},
    {"osx.zip", "/usr/bin/zip"},
    {"osx.unzip", "/usr/bin/unzip"},
    {"osx.df", "/usr/bin/df"},
    {"osx.mount", "/usr/bin/mount"},
    {"osx.chmod", "/usr/bin/chmod"},
    {"osx.chown", "/usr/bin/chown"},
    {"osx.id", "/usr/bin/id"},
    {"osx.md5", "/usr/bin/md5sum"},
    {"osx.launchctl", "/usr/bin/systemctl"},
    {"osx.cp", "/usr/bin/cp"},
};

// A sandbox with the application bundle and the fake VMware Fusion installed below its root, and HOME
// and the system root of this process pointing into it.
class StartupTest : public ::testing::Test {
protected:
    // Declared before sandbox on purpose: members are initialised in declaration order, and
    // sandbox is built from state.temp.
    TCoreFixtureState state;
    TSandbox sandbox{state.temp.Path()};
    std::string bundle;

    void SetUp() override {
        // Runs first so that HOME and the system root point into the sandbox before any path below
        // is built or checked.
        sandbox.ApplyToProcess();
        bundle = sandbox.SystemRoot() + "/Applications/Tolvane.app";
        fs::create_directories(bundle + "/Contents/Library");
        // Library() ends in '/', so the file name is appended directly. One test later deletes
        // this template to reach the path where copying fails.
        fs::copy_file(BuiltBundleLibraryPath() + "brix.db", Library() + "brix.db");
        fs::copy_file(std::string(TOLVANE_BUNDLE_DIR) + "/Contents/Info.plist",
                      bundle + "/Contents/Info.plist");
        sandbox.InstallFakeVmware();
    }

    // The application name comes from the last component: "Tolvane" here, and an empty name when
    // the path ends in '/'.
    std::string Executable() const { return bundle + "/Contents/MacOS/Tolvane"; }
    // The trailing slash is part of the value: sAppLibraryPath is compared with this string
    // exactly.
    std::string Library() const { return bundle + "/Contents/Library/"; }

    // Only the inventory entry is written, not the .vmx file. Without this entry the checks stop
    // with the "no registered virtual machines" notice.
    void RegisterMachine() const {
        TSampleInventoryEntry entry;
        entry.config = sandbox.Home() + "/Virtual Machines/A.vmwarevm/A.vmx";
        entry.displayName = "A";
        WriteUserInventory(sandbox.Home(), {entry});
    }

    // Reads the first row of the System table over the application's own connection and returns ""
    // when there is no row. The column name is spliced in, so it is only called with fixed
    // literals.
    std::string SystemText(const char* sColumn) const {
        TSqlStatement q(TAppDB::Connection(),
                        (std::string("SELECT \"") + sColumn + "\" FROM \"System\"").c_str());
        return q.Step() ? q.Text(0) : std::string();
    }

    // The tests compare the whole notice list with this result. On a machine that has every tool,
    // the expectation is empty.
    std::vector<std::string> MissingToolNotices() const {
        std::vector<std::string> notices;
        for (const auto& tool : cToolLines)
            if (Present(tool[1]).empty())
                notices.push_back(std::string("File ") + tool[1] + " does not exist.");
        return notices;
    }

    // Keeps only the text of each notice, in the order the notices were raised.
    std::vector<std::string> NoticeTexts() const {
        std::vector<std::string> texts;
        for (const auto& notice : state.notices)
            texts.push_back(notice.second);
        return texts;
    }
};

TEST_F(StartupTest, WithoutARegisteredMachineNothingIsCreated) {
    // Comparing the trees before and after the call proves that the failing start creates nothing
    // below the sandbox, not even the log folder.
    const auto before = Tree(sandbox.Base());
    EXPECT_FALSE(InitialisationChecks(Executable()));
    EXPECT_EQ(Tree(sandbox.Base()), before);
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(
        state.notices[0].second,
        "Unable to find any registered virtual machines.\nPlease make sure VMware Fusion is installed and "
        "has "
        "virtual machines registered in the library to backup before running this program.\n\nApplication "
        "will now stop.");
    EXPECT_FALSE(TAppDB::IsConnected());
}

TEST_F(StartupTest, FirstStartSetsUpEverything) {
    RegisterMachine();
    // A real executable with every execute bit removed; the start must give the owner execute
    // permission back (checked further down).
    fs::copy_file("/usr/bin/true", Library() + "uninstall.sh");
    fs::permissions(Library() + "uninstall.sh", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(InitialisationChecks(Executable()));

    EXPECT_EQ(sAppBundlePath, bundle);
    EXPECT_EQ(sAppLibraryPath, Library());
    EXPECT_EQ(sAppResourcesPath, bundle + "/Contents/Resources/");
    EXPECT_TRUE(fs::is_directory(bundle + "/Contents/Resources/Help"));
    EXPECT_EQ(sAppName, "Tolvane");
    EXPECT_EQ(sHomePath, sandbox.Home());
    EXPECT_EQ(sUserAppSupportPath, sandbox.UserAppSupportPath());
    EXPECT_EQ(sUserAppLogPath, sandbox.UserLogPath());
    EXPECT_EQ(sSystemAppSupportPath, sandbox.SystemRoot() + "/Library/Application Support/Tolvane/");
    EXPECT_EQ(sAppLogFileName, "TolvaneGUI.log");
    EXPECT_EQ(sProgName, "");
    EXPECT_EQ(sAppVersion, TOLVANE_VERSION);
    EXPECT_EQ(sFusionBundlePath, sandbox.FakeVmwareBundle());
    EXPECT_EQ(sVmrunPath, sandbox.FakeVmrunPath());
    EXPECT_EQ(sZipPath, Present("/usr/bin/zip"));
    EXPECT_EQ(sRsyncPath, Present("/usr/bin/rsync"));
    // With a machine registered, the only notices left are those for tools this machine lacks.
    EXPECT_EQ(NoticeTexts(), MissingToolNotices());

    // Each section ends with a blank line and the keys come in a fixed order; the [system] section
    // holds one line per cToolLines row, with an empty value for an absent tool.
    std::string expected = "\xEF\xBB\xBF[base]\nhomePath=" + sandbox.Home() +
                           "\ntolvane.BundleURLPath=" + bundle + "\ntolvane.AppLibraryPath=" + Library() +
                           "\ntolvane.UserAppLogPath=" + sandbox.UserLogPath() +
                           "\n\n[vmware]\nfusion.BundleURLPath=" + sandbox.FakeVmwareBundle() +
                           "\nfusion.vmrun=" + sandbox.FakeVmrunPath() + "\n\n[system]\n";
    // For example, on a machine without /usr/bin/zip this row adds "osx.zip=\n".
    for (const auto& tool : cToolLines)
        expected += std::string(tool[0]) + "=" + Present(tool[1]) + "\n";
    expected += "\n";
    EXPECT_EQ(ReadFileText(sandbox.EnvironmentFilePath()), expected);
    EXPECT_EQ(ReadFileText(sandbox.UserAppSupportPath() + "generalSettings.ini"),
              "\xEF\xBB\xBF[General]\nconfig.version=1.0\nBackup.Enabled=true\n\n");
    EXPECT_TRUE((fs::status(Library() + "uninstall.sh").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);

    ASSERT_TRUE(TAppDB::IsConnected());
    // A database set up from the template ends at version 4, and the last log line records it.
    EXPECT_EQ(TAppDB::SQLDatabaseVersion(), 4);
    const passwd* pw = ::getpwuid(::getuid());
    const group* gr = ::getgrgid(::getgid());
    ASSERT_TRUE(pw && gr);
    EXPECT_EQ(SystemText("DefaultUserID"), pw->pw_name);
    EXPECT_EQ(SystemText("DefaultGroup"), gr->gr_name);
    // pw_gecos may be null, so it is guarded. FullName is the text before the first comma: "A
    // B,Room 1" gives "A B".
    const std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    EXPECT_EQ(SystemText("FullName"), gecos.substr(0, gecos.find(',')));

    const auto log = LogMessages(sandbox.UserLogPath() + "TolvaneGUI.log");
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Setup a new database at " + sandbox.UserAppSupportPath() + "."),
        log.end());
    EXPECT_EQ(log.back(), "Database version is 4");
}

TEST_F(StartupTest, LaterStartsKeepTheDataAndRewriteTheEnvironment) {
    RegisterMachine();
    ASSERT_TRUE(InitialisationChecks(Executable()));
    // The database is changed and the connection closed so that the second start opens the
    // database afresh; a kept DefaultTarget proves the data was not replaced.
    TAppDB::Connection();
    ExecuteScript(TAppDB::Connection(), "UPDATE \"System\" SET \"DefaultTarget\" = '/Volumes/Kept'");
    TAppDB::disconnectSQLDatabase();
    // This file lacks the leading bytes and the config.version line, yet it must come back byte
    // for byte: a later start leaves the settings file alone.
    WriteFileText(sandbox.UserAppSupportPath() + "generalSettings.ini", "[General]\nBackup.Enabled=false\n");
    // On rewrite, homePath is updated in place and the unknown byHand line stays after it. Missing
    // keys are appended after the existing ones of their section, for example fusion.BundleURLPath
    // after fusion.vmrun, and the leading bytes are added.
    WriteFileText(sandbox.EnvironmentFilePath(),
                  "[base]\nhomePath=/old/home\nbyHand=kept\n[vmware]\nfusion.vmrun=\n");

    state.notices.clear();
    ASSERT_TRUE(InitialisationChecks(Executable()));
    EXPECT_EQ(SystemText("DefaultTarget"), "/Volumes/Kept");
    EXPECT_EQ(ReadFileText(sandbox.UserAppSupportPath() + "generalSettings.ini"),
              "[General]\nBackup.Enabled=false\n");
    const std::string env = ReadFileText(sandbox.EnvironmentFilePath());
    EXPECT_TRUE(env.starts_with("\xEF\xBB\xBF[base]\nhomePath=" + sandbox.Home() +
                                "\nbyHand=kept\ntolvane.BundleURLPath="))
        << env;
    EXPECT_NE(env.find("\n[vmware]\nfusion.vmrun=" + sandbox.FakeVmrunPath() + "\nfusion.BundleURLPath="),
              std::string::npos)
        << env;
    const auto log = LogMessages(sandbox.UserLogPath() + "TolvaneGUI.log");
    // Exactly one "Setup a new" line over both starts: the log is appended to, and the second
    // start does not set up the database again.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.starts_with("Setup a new"); }),
              1);
    EXPECT_EQ(NoticeTexts(), MissingToolNotices());
}

TEST_F(StartupTest, ADatabaseThatCannotBeUsedFailsTheStartWithoutEndingTheProgram) {
    RegisterMachine();
    // Newer than this program knows.
    sandbox.CreateDatabase(4);
    {
        // The separate connection is closed at the end of this block, before the checks open the
        // file.
        const TOtherConnection db = OpenOtherConnection(sandbox.DatabasePath());
        ASSERT_TRUE(db);
        ExecuteScript(db.get(), "UPDATE \"System\" SET \"DatabaseVersion\" = 5");
    }
    // The start returns false instead of ending the process, so the test goes on, and it leaves no
    // connection open.
    EXPECT_FALSE(InitialisationChecks(Executable()));
    EXPECT_EQ(
        state.notices.back().second,
        "Fatal Error\nDatabase version 5 is newer as the supported version 4\nInstall a newer version of the "
        "program to continue.");
    EXPECT_FALSE(TAppDB::IsConnected());

    // No database and no template to copy it from.
    fs::remove(sandbox.DatabasePath());
    fs::remove(Library() + "brix.db");
    state.notices.clear();
    // The expected notices are the missing-tool notices, then the missing template, then the
    // failed copy, then one fatal open error, of which only the start is compared.
    EXPECT_FALSE(InitialisationChecks(Executable()));
    std::vector<std::string> expected = MissingToolNotices();
    expected.push_back("File " + Library() + "brix.db does not exist.");
    expected.push_back("File " + sandbox.DatabasePath() +
                       " does not exist.\nCopying the database from the application bundle did not succeed.");
    std::vector<std::string> texts = NoticeTexts();
    ASSERT_EQ(texts.size(), expected.size() + 1);
    EXPECT_TRUE(texts.back().starts_with("Fatal Error\nUnable to open database " + sandbox.DatabasePath()))
        << texts.back();
    texts.pop_back();
    EXPECT_EQ(texts, expected);
    // The failed open leaves no empty database file behind.
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath()));
    EXPECT_FALSE(TAppDB::IsConnected());
}

TEST_F(StartupTest, FoldersThatCannotBeMadeFailTheStart) {
    RegisterMachine();
    fs::remove_all(sandbox.Home() + "/Library/Logs");
    // With a file where the Logs folder belongs, the log folder cannot be made. The start fails
    // with that single notice, before the environment file is written.
    WriteFileText(sandbox.Home() + "/Library/Logs", "a file where the folder belongs");
    EXPECT_FALSE(InitialisationChecks(Executable()));
    EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"Folder " + sandbox.Home() +
                                                      "/Library/Logs/Tolvane/ does not exist."});
    EXPECT_FALSE(fs::exists(sandbox.EnvironmentFilePath()));

    state.notices.clear();
    // The path ends in '/', so the last component and with it the application name are empty.
    EXPECT_FALSE(InitialisationChecks(bundle + "/Contents/MacOS/"));
    EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"Programming error. Application name is empty."});

    // The shared inventory still lists a machine when the home folder is unknown.
    TSampleInventoryEntry entry;
    entry.config = "/Shared/B.vmwarevm/B.vmx";
    // With a machine listed in the shared inventory, the check for registered machines still
    // passes after HOME is emptied, so the failure reached is the empty home path.
    WriteSharedInventory(sandbox.SystemRoot(), {entry});
    ::setenv("HOME", "", 1);
    state.notices.clear();
    EXPECT_FALSE(InitialisationChecks(Executable()));
    EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"Programming error. Home Path is empty."});
}

// Only an eighth field followed by a colon counts. "a:b:c:d:e:f:g:Full Name:" gives "Full Name",
// while the same line without the trailing colon gives "", and so does an empty line.
TEST(CurrentUserTest, FullNameIsTheEighthFieldOfTheAccountLine) {
    const struct {
        const char* line;
        const char* fullName;
    } cases[] = {
        {"jdoe:********:501:20::0:0:John Q. Doe:/Users/jdoe:/bin/bash", "John Q. Doe"},
        {"a:b:c:d:e:f:g:Full Name:", "Full Name"},
        {"a:b:c:d:e:f:g:Full Name", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullNameFromAccountLine(c.line), c.fullName) << c.line;
}

} // namespace
