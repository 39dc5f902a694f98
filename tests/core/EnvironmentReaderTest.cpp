#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "settings/ProcessSettings.h"
#include "settingsfiles/EnvironmentReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class EnvironmentReaderTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TSandbox sandbox{state.temp.Path()};

    void SetUp() override {
        sProgName = "tolvaneWorker";
        sUserAppSupportPath = sandbox.UserAppSupportPath();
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
    EXPECT_EQ(sFusionBundlePath, "/Applications/VMware Fusion.app");
    EXPECT_EQ(sVmrunPath, "");
    EXPECT_EQ(sCpPath, "/usr/bin/cp");
    EXPECT_EQ(sMd5Path, "/usr/bin/md5sum");
    EXPECT_EQ(sHomePath, "");
}

TEST_F(EnvironmentReaderTest, ReadsEveryKeyAndKeepsTheCommandLineLibrary) {
    sandbox.WriteEnvironmentFile({{"system/osx.cp", "/bin/cp"}, {"vmware/fusion.vmrun", "/usr/bin/true"}});
    sAppLibraryPath = "/from/command/line/";
    ReadEnvironmentSettings();
    EXPECT_EQ(sHomePath, sandbox.Home());
    EXPECT_EQ(sUserAppLogPath, sandbox.UserLogPath());
    EXPECT_EQ(sAppLibraryPath, "/from/command/line/");
    EXPECT_EQ(sCpPath, "/bin/cp");
    EXPECT_EQ(sVmrunPath, "/usr/bin/true");
    EXPECT_EQ(sZipPath, "/usr/bin/zip");

    sAppLibraryPath.clear();
    ReadEnvironmentSettings();
    EXPECT_EQ(sAppLibraryPath, BuiltBundleLibraryPath());
}

TEST_F(EnvironmentReaderTest, UntrustedToolPathIsRefused) {
    const std::string open = state.temp.Path() + "/open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all); // writable by anyone, not sticky
    fs::copy_file("/usr/bin/true", open + "/cp");
    sandbox.WriteEnvironmentFile({{"system/osx.cp", open + "/cp"}, {"vmware/fusion.vmrun", open + "/cp"}});
    ReadEnvironmentSettings();
    EXPECT_EQ(sCpPath, "/usr/bin/cp");
    EXPECT_EQ(sVmrunPath, "");
    const auto log = SysLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(
        log[1].starts_with("tolvaneWorker: readEnvironmentSettings: refusing fusion.vmrun " + open + "/cp"))
        << log[1];
    EXPECT_TRUE(log[2].starts_with("tolvaneWorker: readEnvironmentSettings: refusing osx.cp " + open + "/cp"))
        << log[2];
}

TEST_F(EnvironmentReaderTest, LogsFourteenSettingsLines) {
    sandbox.WriteEnvironmentFile();
    ReadEnvironmentSettings();
    LogEnvironmentSettings();
    const auto log = SysLog();
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log[1], "tolvaneWorker: fusion bundle " + sFusionBundlePath);
    EXPECT_EQ(log[3], "tolvaneWorker: User app Support Path " + sandbox.UserAppSupportPath());
    EXPECT_EQ(log[14], "tolvaneWorker: cp /usr/bin/cp");
}

} // namespace
