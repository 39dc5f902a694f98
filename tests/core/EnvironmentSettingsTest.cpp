/*
 * Checks SaveEnvironmentSettings. It checks that each tool file and vmrun exist, sets the
 * process-wide paths, reads the version from the bundle's Info.plist and writes the environment
 * file that the worker reads back. SetUp makes an empty file for each entry of the system tool
 * table and a copy of the table whose defaults point at those files, so a test decides which tools
 * exist by deleting files. The desktop folders are set as the desktop's start sets them, inside
 * the sandbox.
 */
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "ini/IniFile.h"
#include "platform/ToolTable.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/EnvironmentSettings.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The desktop's folders set as its start sets them, in a sandbox whose system root holds the fake VMware
// Fusion; the tools are files of the test's own, so which of them exist is up to the test.
class EnvironmentSettingsTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TSandbox sandbox{state.temp.Path()};
    std::vector<std::string> toolFiles;
    std::vector<TToolEntry> tools;

    void SetUp() override {
        sandbox.ApplyToProcess();
        sHomePath = sandbox.Home();
        sAppBundlePath = state.temp.File("Tolvane.app");
        sAppLibraryPath = sAppBundlePath + "/Contents/Library/";
        sUserAppSupportPath = sandbox.UserAppSupportPath();
        sUserAppLogPath = sandbox.UserLogPath();
        fs::create_directories(state.temp.File("tools"));
        for (const TToolEntry& tool : SystemToolTable()) {
            toolFiles.push_back(state.temp.File("tools/") + tool.sName);
            WriteFileText(toolFiles.back(), "");
        }
        for (size_t i = 0; i < toolFiles.size(); ++i) {
            tools.push_back(SystemToolTable()[i]);
            // Done in a second loop, after toolFiles has stopped growing: c_str points into those
            // strings, and a reallocation during push_back could move them.
            tools.back().sDefault = toolFiles[i].c_str();
        }
    }

    TIniFile Environment() const { return TIniFile(sandbox.EnvironmentFilePath()); }
};

TEST_F(EnvironmentSettingsTest, OneMissingToolGivesOneNoticeAndAnEmptyPath) {
    sandbox.InstallFakeVmware();
    const std::string zip = state.temp.File("tools/zip");
    fs::remove(zip);
    SaveEnvironmentSettings(tools);

    // Only zip is missing, so there is exactly one notice; its path is empty in the global and in
    // the file, while the tools on either side keep theirs.
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].second, "File " + zip + " does not exist.");
    EXPECT_EQ(sZipPath, "");
    EXPECT_EQ(sUnzipPath, state.temp.File("tools/unzip"));
    EXPECT_EQ(sCpPath, state.temp.File("tools/cp"));
    EXPECT_EQ(sVmrunPath, sandbox.FakeVmrunPath());
    const std::string text = ReadFileText(sandbox.EnvironmentFilePath());
    // The system section lists the keys in table order, with an empty value where the tool is
    // missing.
    EXPECT_NE(text.find("\nosx.tar=" + state.temp.File("tools/tar") + "\nosx.zip=\nosx.unzip="),
              std::string::npos)
        << text;
    // All twelve system keys are written, the empty one included.
    EXPECT_EQ(Environment().ReadSection("system").size(), 12u);
}

TEST_F(EnvironmentSettingsTest, MissingVmrunIsExplainedAndLeftEmpty) {
    // Without InstallFakeVmware the bundle has no vmrun, which brings the longer notice explaining
    // where the program is expected.
    SaveEnvironmentSettings(tools);
    const std::string vmrun = sandbox.FakeVmwareBundle() + "/Contents/Library/vmrun";
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(
        state.notices[0].second,
        "File " + vmrun +
            " does not exist.\n\nIt looks like that you did not install VMware Fusion in the default "
            "location "
            "and as such Tolvane cannot function.\nPlease try again, but start VMware Fusion first so that "
            "Tolvane can find where it is installed.");
    EXPECT_EQ(sVmrunPath, "");
    EXPECT_EQ(sFusionBundlePath, sandbox.FakeVmwareBundle());
    const TIniFile ini = Environment();
    EXPECT_TRUE(ini.ValueExists("vmware", "fusion.vmrun"));
    // The key exists but is empty: the missing default is not what comes back.
    EXPECT_EQ(ini.ReadString("vmware", "fusion.vmrun", "missing"), "");
    EXPECT_EQ(ini.ReadString("vmware", "fusion.BundleURLPath", ""), sandbox.FakeVmwareBundle());
}

TEST_F(EnvironmentSettingsTest, TheVersionComesFromAStringInTheBundlesInfoPlist) {
    sandbox.InstallFakeVmware();
    const std::string plist = sAppBundlePath + "/Contents/Info.plist";
    fs::create_directories(sAppBundlePath + "/Contents");
    const struct {
        const char* value;
        const char* version;
    } cases[] = {{"<string>2.1.7</string>", "2.1.7"}, {"<integer>217</integer>", ""}, {nullptr, ""}};
    for (const auto& c : cases) {
        if (c.value)
            WriteFileText(plist, std::string("<plist><dict><key>CFBundleVersion</key>") + c.value +
                                     "</dict></plist>");
        else
            fs::remove(plist);
        sAppVersion = "left over";
        SaveEnvironmentSettings(tools);
        EXPECT_EQ(sAppVersion, c.version) << (c.value ? c.value : "no Info.plist");
    }
}

TEST_F(EnvironmentSettingsTest, TheWorkersReaderGetsWhatTheDesktopWrote) {
    sandbox.InstallFakeVmware();
    SaveEnvironmentSettings(tools);
    const TIniFile ini = Environment();
    // The sections come in this order, and each tool key holds the path of its own test file.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"base", "vmware", "system"}));
    EXPECT_EQ(ini.ReadString("base", "homePath", ""), sandbox.Home());
    EXPECT_EQ(ini.ReadString("base", "tolvane.BundleURLPath", ""), sAppBundlePath);
    EXPECT_EQ(ini.ReadString("base", "tolvane.AppLibraryPath", ""), sAppLibraryPath);
    EXPECT_EQ(ini.ReadString("base", "tolvane.UserAppLogPath", ""), sandbox.UserLogPath());
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(ini.ReadString("system", tools[i].sIniKey, ""), toolFiles[i]);

    // The sandbox writes the same form, only with the platform's tools.
    fs::remove(sandbox.EnvironmentFilePath());
    sandbox.WriteEnvironmentFile();
    const TIniFile written = Environment();
    EXPECT_EQ(written.ReadSections(), ini.ReadSections());
    for (const std::string& section : ini.ReadSections())
        EXPECT_EQ(written.ReadSection(section), ini.ReadSection(section)) << section;
}

} // namespace
