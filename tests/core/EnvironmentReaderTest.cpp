/*
 * Checks ReadEnvironmentSettings, which fills the process-wide path settings from the environment
 * file in a sandbox. A missing file logs its path and falls back to the platform defaults. Folders
 * come from the file, but a library path given on the command line is kept; without one, the fixed
 * place inside the application is used. No tool path the file names is taken.
 * LogEnvironmentSettings writes fifteen lines, the settings beginning at the second.
 */
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "platform/ToolTable.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/EnvironmentReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

class EnvironmentReaderTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TSandbox sandbox{state.temp.Path()};

    void SetUp() override {
        // Points the process at the sandbox before the globals are set, so every later read looks
        // there; sProgName is the prefix each log line carries.
        sandbox.ApplyToProcess();
        sProgName = "tolvaneWorker";
        sUserAppSupportPath = sandbox.UserAppSupportPath();
    }
    std::string FixedLibrary() const {
        return sandbox.SystemRoot() + "/Applications/Tolvane.app/Contents/Library/";
    }
};

TEST_F(EnvironmentReaderTest, MissingFileFallsBackToThePlatformDefaults) {
    sAppLibraryPath = "/from/command/line/";
    ReadEnvironmentSettings();
    EXPECT_EQ(SysLog(), (std::vector<std::string>{"Creating new log...",
                                                  "tolvaneWorker: readEnvironmentSettings: no file found " +
                                                      sandbox.EnvironmentFilePath(),
                                                  "tolvaneWorker: Falling back to defaults "}));
    EXPECT_EQ(sAppLibraryPath, "/from/command/line/");
    EXPECT_EQ(sFusionBundlePath, sandbox.FakeVmwareBundle());
    EXPECT_EQ(sVmrunPath, sandbox.FakeVmrunPath());
    EXPECT_EQ(sCpPath, sandbox.SystemToolPath("cp"));
    EXPECT_EQ(sMd5Path, sandbox.SystemToolPath("md5"));
    // With no file the home path stays empty, while the bundle and tool paths get their defaults.
    EXPECT_EQ(sHomePath, "");
}

TEST_F(EnvironmentReaderTest, ReadsTheFoldersAndKeepsTheCommandLineLibrary) {
    sandbox.WriteEnvironmentFile({{"base/tolvane.AppLibraryPath", "/from/the/file/"}});
    sAppLibraryPath = "/from/command/line/";
    ReadEnvironmentSettings();
    EXPECT_EQ(sHomePath, sandbox.Home());
    EXPECT_EQ(sUserAppLogPath, sandbox.UserLogPath());
    EXPECT_EQ(sAppBundlePath, TOLVANE_BUNDLE_DIR);
    EXPECT_EQ(sFusionBundlePath, sandbox.FakeVmwareBundle());
    EXPECT_EQ(sAppLibraryPath, "/from/command/line/");

    // The library holds a script the worker runs: without one on the command line it is the
    // application's own at its fixed place, never the folder the file names.
    sAppLibraryPath.clear();
    ReadEnvironmentSettings();
    EXPECT_EQ(sAppLibraryPath, FixedLibrary());
}

// The user writes the file, and the programs that read it run as root: no program it names is taken,
// whoever owns it, and nothing about it is logged.
TEST_F(EnvironmentReaderTest, NoToolPathOfTheFileIsTaken) {
    const std::string open = state.temp.Path() + "/open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all); // writable by anyone, not sticky
    fs::copy_file("/usr/bin/true", open + "/tool");
    // Two candidates, a system program and a copy in a folder anyone may write; each is offered as
    // vmrun and as every tool of the table, and each time the defaults must remain.
    for (const std::string& named : {std::string("/usr/bin/cat"), open + "/tool"}) {
        std::map<std::string, std::string> settings = {{"vmware/fusion.vmrun", named}};
        for (const TToolEntry& tool : SystemToolTable())
            settings[std::string("system/") + tool.sIniKey] = named;
        sandbox.WriteEnvironmentFile(settings);
        ReadEnvironmentSettings();
        EXPECT_EQ(sVmrunPath, sandbox.FakeVmrunPath()) << named;
        for (const TToolEntry& tool : SystemToolTable())
            EXPECT_EQ(*tool.pSetting, sandbox.SystemToolPath(tool.sName)) << named;
    }
    EXPECT_EQ(SysLog(), std::vector<std::string>{});
}

TEST_F(EnvironmentReaderTest, LogsFourteenSettingsLines) {
    sandbox.WriteEnvironmentFile();
    ReadEnvironmentSettings();
    LogEnvironmentSettings();
    const auto log = SysLog();
    // One line more than the fourteen settings; the indices pick out the bundle, the support
    // folder, vmrun and the last tool, cp.
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log[1], "tolvaneWorker: fusion bundle " + sFusionBundlePath);
    EXPECT_EQ(log[3], "tolvaneWorker: User app Support Path " + sandbox.UserAppSupportPath());
    EXPECT_EQ(log[4], "tolvaneWorker: vmrun " + sandbox.FakeVmrunPath());
    EXPECT_EQ(log[14], "tolvaneWorker: cp " + sandbox.SystemToolPath("cp"));
}

} // namespace
