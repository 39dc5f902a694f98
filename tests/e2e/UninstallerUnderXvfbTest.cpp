#include "testbed/Sandbox.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The uninstaller as a program: its one window comes up, and closing it ends the program having removed
// nothing.
TEST(UninstallerUnderXvfbTest, ShowsItsWindowAndATitleBarCloseEndsItWithNothingRemoved) {
    REQUIRE_OR_SKIP(XvfbInstalled(), cNeedsXvfb);
    TTempDir temp;
    TSandbox sandbox{temp.Path()};
    const std::string worker = sandbox.SystemRoot() + "/Library/Application Support/Tolvane/tolvaneWorker";
    WriteFileText(worker, "worker");
    const std::string output = RunUnderXvfb(
        temp, "Uninstall Tolvane",
        std::string(TOLVANE_BUNDLE_DIR) + "/../TolvaneUninstall.app/Contents/MacOS/TolvaneUninstall", {},
        {{"HOME", sandbox.Home()}, {"TOLVANE_ROOT", sandbox.SystemRoot()}});
    EXPECT_NE(output.find("windows:\nUninstall Tolvane\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;
    // Creating its log says nothing on the terminal.
    EXPECT_EQ(output.find("CreateIfNotExistsFile"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(worker));
    EXPECT_TRUE(fs::exists(sandbox.UserAppSupportPath()));
    EXPECT_TRUE(HasLogMessage(sandbox.SystemRoot() + "/tmp/TolvaneUninstall.log",
                              "Uninstall utility running as root."));
}

} // namespace
