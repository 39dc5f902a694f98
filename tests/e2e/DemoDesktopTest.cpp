#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbRun.h"

#include "db/AppDB.h"
#include "db/AppDBBackupTargets.h"
#include "db/AppDBSystem.h"
#include "process/ProcessSettings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string cMainWindowTitle = "Tolvane - Backups of your virtual machines, on your schedule";

// The processes whose command line holds the text: the worker serving a sandbox names its folder there.
std::vector<std::string> ProcessesWith(const std::string& sText) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (line.find(sText) != std::string::npos)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

// The demo, run as scripts/demo runs it, with a display: after its checks the desktop application shows
// its main window on the demo's sandbox, with the demo's last backup in the database it opened and the
// demo's disk as its backup target, while the worker runs as its service would; closing the window ends
// the worker too. Asked to, the demo keeps its sandbox and says where it is.
TEST(DemoDesktopTest, AfterItsChecksTheDemoShowsTheDesktopOnItsSandboxWithItsWorkerRunning) {
    REQUIRE_OR_SKIP(XvfbInstalled(), cNeedsXvfb);
    TTempDir temp;
    const std::string output = RunUnderXvfb(temp, cMainWindowTitle, BuiltProgramPath("tolvaneDemo"),
                                            {"--desktop", "--keep"}, {{"TMPDIR", temp.Path()}});
    EXPECT_NE(output.find("Every check passed.\n"), std::string::npos) << output;
    const size_t service = output.find("The worker runs on the sandbox as its service would");
    const size_t starting = output.find("Starting the desktop application on the sandbox");
    const size_t ended = output.find("The desktop application ended with exit code 0.\n");
    const size_t stopped = output.find("The worker service was stopped after 1 launch.\n");
    EXPECT_NE(output.find("windows:\n" + cMainWindowTitle + "\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;
    ASSERT_NE(service, std::string::npos) << output;
    ASSERT_NE(stopped, std::string::npos) << output;
    EXPECT_LT(service, starting);
    EXPECT_LT(starting, ended);
    EXPECT_LT(ended, stopped);

    std::smatch sandbox;
    ASSERT_TRUE(std::regex_search(output, sandbox, std::regex("Sandbox: (\\S+)\n"))) << output;
    const std::string home = sandbox[1].str() + "/home";
    const std::string volume = sandbox[1].str() + "/Volumes/Backup";
    EXPECT_NE(output.find("The sandbox is kept: " + sandbox[1].str() + "\n"), std::string::npos) << output;
    // The desktop application's own log in the sandbox's home: it started there, not in the tester's.
    EXPECT_TRUE(fs::exists(home + "/Library/Logs/Tolvane/TolvaneGUI.log"));
    sUserAppSupportPath = home + "/Library/Application Support/Tolvane/";
    EXPECT_EQ(ProcessesWith("usrapppath=" + sUserAppSupportPath), std::vector<std::string>{})
        << "no worker outlives the desktop";
    const TLastJob last = TAppDB::readLastBackupStatus();
    const TTarget targets = TAppDB::readBackupTargets();
    const TMountRecord disk = TAppDB::MountRecordForMountPoint(volume);
    const std::string defaultTarget = TAppDB::readDefaultTarget();
    TAppDB::disconnectSQLDatabase();
    EXPECT_TRUE(last.JobOK);
    EXPECT_FALSE(last.JobName.empty());
    // The disk as the targets window stores it, from the stand-in mount tool's line.
    EXPECT_EQ(targets, TTarget{volume});
    EXPECT_EQ(disk.NodeName, "/dev/sdb1");
    EXPECT_EQ(defaultTarget, volume);
}

// Without a display the demo finishes on its own, says how to look at the windows and removes its
// sandbox.
TEST(DemoDesktopTest, WithoutADisplayTheDemoEndsPointsToTheScreenshotsAndRemovesItsSandbox) {
    TTempDir temp;
    const TChildResult run = RunChild(BuiltProgramPath("tolvaneDemo"), {"--desktop"},
                                      {{"TMPDIR", temp.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_NE(run.sOutput.find("To look at the windows: scripts/screenshots"), std::string::npos)
        << run.sOutput;
    EXPECT_EQ(run.sOutput.find("Starting the desktop application"), std::string::npos) << run.sOutput;
    std::smatch sandbox;
    ASSERT_TRUE(std::regex_search(run.sOutput, sandbox, std::regex("Sandbox: (\\S+)\n"))) << run.sOutput;
    EXPECT_TRUE(fs::is_directory(temp.Path()));
    EXPECT_FALSE(fs::exists(sandbox[1].str()));
    EXPECT_NE(run.sOutput.find("The sandbox is removed (--keep keeps it).\n"), std::string::npos)
        << run.sOutput;
}

} // namespace
