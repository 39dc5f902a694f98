#include "testbed/ChildProcess.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs a program on an X display of its own, waits until a window of the given title is viewable, closes
// it as its title bar would, and prints the titles of the windows seen then and the program's exit code.
constexpr const char* cRunUnderXvfb = R"(#!/usr/bin/env bash
# usage: SCRIPT WORKDIR XWINDOWS TITLE PROGRAM
set -u
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for i in $(seq 1 100); do [ -s "$1/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$1/display")
timeout 120 "$4" &
program=$!
seen=""
for i in $(seq 1 600); do
    seen=$("$2" list)
    grep -qxF -- "$3" <<<"$seen" && break
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
echo "windows:"
printf '%s\n' "$seen"
echo "end"
"$2" close "$3"
wait $program
echo "exit: $?"
)";

// What the system libraries under Qt's X11 platform keep until the process ends (the session bus
// connection, the font cache): not ours to free.
constexpr const char* cSystemLibraryLeaks = "leak:libdbus-1.so\nleak:libfontconfig.so\n";

const std::string cMainWindowTitle = "Tolvane - Backups of your virtual machines, on your schedule";

class DesktopUnderXvfbTest : public testing::Test {
protected:
    TTempDir temp;
    TSandbox sandbox{temp.Path()};

    void SetUp() override {
        if (!fs::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        sandbox.InstallFakeVmware();
    }

    void RegisterMachine() const {
        const TSampleMachine machine = StandardSampleMachine("Office Desktop");
        const std::string vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
        WriteUserInventory(sandbox.Home(), {InventoryEntryFor(machine, vmx, 1)});
    }

    // The windows seen and the exit code, as the script printed them.
    std::string Run(const std::string& sTitle) const {
        const std::string script = temp.File("run-under-xvfb.sh");
        WriteScript(script, cRunUnderXvfb);
        const std::string suppressions = temp.File("system-library-leaks.supp");
        WriteFileText(suppressions, cSystemLibraryLeaks);
        const TChildResult run = RunChild("/bin/bash",
                                          {script, temp.Path(), BuiltProgramPath("tolvaneXWindows"), sTitle,
                                           std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane"},
                                          {{"HOME", sandbox.Home()},
                                           {"TOLVANE_ROOT", sandbox.SystemRoot()},
                                           {"GSETTINGS_BACKEND", "memory"},
                                           {"QT_QPA_PLATFORM", "xcb"},
                                           {"LSAN_OPTIONS", "suppressions=" + suppressions}});
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
        return run.sOutput;
    }
};

TEST_F(DesktopUnderXvfbTest, StartsWithTheMainWindowAloneAndATitleBarCloseEndsIt) {
    RegisterMachine();
    const std::string output = Run(cMainWindowTitle);
    EXPECT_NE(output.find("windows:\n" + cMainWindowTitle + "\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(sandbox.EnvironmentFilePath()));
    EXPECT_TRUE(fs::exists(sandbox.DatabasePath()));
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath() + "-journal"));
    EXPECT_TRUE(HasLogMessage(sandbox.UserLogPath() + "TolvaneGUI.log", "Database version is 4"));
}

TEST_F(DesktopUnderXvfbTest, FailedStartUpChecksShowTheirMessageAndNoWindowAndEndNonZero) {
    const std::string output = Run("Tolvane");
    EXPECT_NE(output.find("windows:\nTolvane\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 1\n"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(sandbox.EnvironmentFilePath()));
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath()));
}

} // namespace
