/*
 * Runs the built desktop application under Xvfb against a sandbox inside a temporary folder, with
 * HOME and TOLVANE_ROOT pointed into it, and checks the windows it shows, its exit code and the
 * files its start leaves behind. The fixture skips when Xvfb is missing and sets up the sandbox
 * before each test. A test calls RegisterMachine only when it wants the start-up checks to pass;
 * Run then returns what RunUnderXvfb printed.
 */
#include "testbed/ChildProcess.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string cMainWindowTitle = "Tolvane - Backups of your virtual machines, on your schedule";

class DesktopUnderXvfbTest : public testing::Test {
protected:
    TTempDir temp;
    // Declared after temp so that temp already exists when its path builds the sandbox; swapping
    // the two would read an unbuilt member.
    TSandbox sandbox{temp.Path()};

    void SetUp() override {
        REQUIRE_OR_SKIP(XvfbInstalled(), cNeedsXvfb);
        sandbox.InstallFakeVmware();
    }

    void RegisterMachine() const {
        const TSampleMachine machine = StandardSampleMachine("Office Desktop");
        const std::string vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
        // A single inventory entry for the machine written under the sandbox's home.
        WriteUserInventory(sandbox.Home(), {InventoryEntryFor(machine, vmx, 1)});
    }

    // The windows seen and the exit code, as the run printed them.
    std::string Run(const std::string& sTitle) const {
        const std::string output =
            RunUnderXvfb(temp, sTitle, std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane", {},
                         {{"HOME", sandbox.Home()}, {"TOLVANE_ROOT", sandbox.SystemRoot()}});
        EXPECT_EQ(output.find("script exit:"), std::string::npos) << output;
        return output;
    }
};

TEST_F(DesktopUnderXvfbTest, StartsWithTheMainWindowAloneAndATitleBarCloseEndsIt) {
    RegisterMachine();
    const std::string output = Run(cMainWindowTitle);
    EXPECT_NE(output.find("windows:\n" + cMainWindowTitle + "\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;
    // Creating its log says nothing on the terminal.
    EXPECT_EQ(output.find("CreateIfNotExistsFile"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(sandbox.EnvironmentFilePath()));
    EXPECT_TRUE(fs::exists(sandbox.DatabasePath()));
    // A leftover journal beside the database would mean the application ended with a write
    // unfinished.
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath() + "-journal"));
    EXPECT_TRUE(HasLogMessage(sandbox.UserLogPath() + "TolvaneGUI.log", "Database version is 4"));
}

TEST_F(DesktopUnderXvfbTest, FailedStartUpChecksShowTheirMessageAndNoWindowAndEndNonZero) {
    // No machine is registered, so the start-up checks fail: only their message window appears,
    // the run ends with 1, and neither the environment file nor the database is created.
    const std::string output = Run("Tolvane");
    EXPECT_NE(output.find("windows:\nTolvane\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 1\n"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(sandbox.EnvironmentFilePath()));
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath()));
}

} // namespace
