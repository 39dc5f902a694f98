#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbRun.h"

#include "db/AppDB.h"
#include "db/AppDBSystem.h"
#include "settings/ProcessSettings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

namespace {

const std::string cMainWindowTitle = "Tolvane - Backups of your virtual machines, on your schedule";

// The demo, run as scripts/demo runs it, with a display: after its checks the desktop application shows
// its main window on the demo's sandbox, with the demo's last backup in the database it opened.
TEST(DemoDesktopTest, AfterItsChecksTheDemoShowsTheDesktopOnItsSandbox) {
    REQUIRE_OR_SKIP(XvfbInstalled(), cNeedsXvfb);
    TTempDir temp;
    const std::string output = RunUnderXvfb(temp, cMainWindowTitle, BuiltProgramPath("tolvaneDemo"),
                                            {"--desktop"}, {{"TMPDIR", temp.Path()}});
    EXPECT_NE(output.find("Every check passed.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Starting the desktop application on the sandbox"), std::string::npos) << output;
    EXPECT_NE(output.find("windows:\n" + cMainWindowTitle + "\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("The desktop application ended with exit code 0.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;

    std::smatch sandbox;
    ASSERT_TRUE(std::regex_search(output, sandbox, std::regex("Sandbox: (\\S+)\n"))) << output;
    const std::string home = sandbox[1].str() + "/home";
    // The desktop application's own log in the sandbox's home: it started there, not in the tester's.
    EXPECT_TRUE(fs::exists(home + "/Library/Logs/Tolvane/TolvaneGUI.log"));
    sUserAppSupportPath = home + "/Library/Application Support/Tolvane/";
    const TLastJob last = TAppDB::readLastBackupStatus();
    TAppDB::disconnectSQLDatabase();
    EXPECT_TRUE(last.JobOK);
    EXPECT_FALSE(last.JobName.empty());
}

// Without a display the demo finishes on its own and says how to look at the windows.
TEST(DemoDesktopTest, WithoutADisplayTheDemoEndsAndPointsToTheScreenshots) {
    TTempDir temp;
    const TChildResult run = RunChild(BuiltProgramPath("tolvaneDemo"), {"--desktop"},
                                      {{"TMPDIR", temp.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_NE(run.sOutput.find("To look at the windows: scripts/screenshots"), std::string::npos)
        << run.sOutput;
    EXPECT_EQ(run.sOutput.find("Starting the desktop application"), std::string::npos) << run.sOutput;
}

} // namespace
