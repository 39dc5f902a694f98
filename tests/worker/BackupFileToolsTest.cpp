#include "tests/support/TestSupport.h"

#include "copy/Md5Digest.h"
#include "settings/ProcessSettings.h"
#include "worker/backup/BackupFileTools.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class BackupFileToolsTest : public ::testing::Test {
protected:
    TCoreFixtureState state;

    bool Logged(const std::string& sLine) const {
        const std::vector<std::string> log = LogMessages(sSystemLogPath + sSystemLogFileName);
        return std::find(log.begin(), log.end(), sLine) != log.end();
    }
};

TEST(Md5DigestFromOutputTest, BothToolFormsGiveTheBareDigest) {
    const std::string d = "0cc175b9c0f1b6a831c399e269772661";
    const struct {
        std::string output;
        std::string digest;
    } cases[] = {
        {d + "\n", d},                          // md5 -q
        {d + "  /Volumes/VMs/Win 10.vmx\n", d}, // md5sum
        {"\\" + d + "  /tmp/a\\nb.vmx\n", d},   // md5sum escaping a line feed in the name
        {"  " + d + " *binary-mode-name\n", d}, // outer blanks
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5DigestFromOutput(c.output), c.digest) << c.output;
}

TEST_F(BackupFileToolsTest, Md5sumDigestsAnyFileNameWithoutReadingItAsAnOption) {
    sMd5Path = "/usr/bin/md5sum";
    for (const std::string name : {"-n", "a b.vmdk", "back\\slash", "line\nfeed"}) {
        const std::string path = state.temp.File(name);
        WriteFileText(path, "contents of " + name);
        EXPECT_EQ(runMd5(path), Md5OfFile(path)) << name;
        EXPECT_TRUE(Logged("md5 hash " + Md5OfFile(path))) << name;
    }
}

TEST_F(BackupFileToolsTest, MissingPathGivesNoDigestAndSaysSo) {
    sMd5Path = "/usr/bin/md5sum";
    const std::string path = state.temp.File("gone.vmdk");
    EXPECT_EQ(runMd5(path), "");
    EXPECT_TRUE(Logged("MD5 file/folder not found: " + path));
}

TEST_F(BackupFileToolsTest, MacMd5IsAskedForTheDigestAlone) {
    sMd5Path = state.temp.File("md5");
    WriteScript(sMd5Path,
                "#!/bin/sh\n[ \"$1\" = -q ] && [ -f \"$2\" ] && echo 'abcdef0123456789abcdef0123456789'\n");
    const std::string path = state.temp.File("disk.vmdk");
    WriteFileText(path, "x");
    EXPECT_EQ(runMd5(path), "abcdef0123456789abcdef0123456789");
}

TEST_F(BackupFileToolsTest, ConfigurationFilesSwapTheirLastExtension) {
    const struct {
        std::string name;
        bool toTvx;
        std::string renamed;
    } cases[] = {
        {"Win 10.vmx", true, "Win 10.tvx"},
        {"Win.10.VMX", true, "Win.10.tvx"},
        {"Win 10.tvx", false, "Win 10.vmx"},
        {"no extension", true, "no extension.tvx"},
    };
    for (const auto& c : cases) {
        const std::string folder = state.temp.File("case " + c.renamed);
        fs::create_directories(folder);
        WriteFileText(folder + "/" + c.name, "config");
        if (c.toTvx)
            ChangeVmxToTvx(folder + "/" + c.name);
        else
            ChangeTvxToVmx(folder + "/" + c.name);
        EXPECT_EQ(ReadFileText(folder + "/" + c.renamed), "config") << c.name;
        EXPECT_FALSE(fs::exists(folder + "/" + c.name)) << c.name;
    }
    // A missing file is not an error.
    EXPECT_NO_THROW(ChangeVmxToTvx(state.temp.File("missing.vmx")));
}

TEST(HumanReadableTimeSpanTest, WholeSecondsOfTheLaterMinusTheEarlier) {
    const TDateTime t0 = EncodeDate(2024, 2, 28);
    const auto later = [&](int64_t ms) { return TDateTime{t0.ms + ms}; };
    EXPECT_EQ(humanReadableTimeSpan(later(999), t0), "0 s");
    EXPECT_EQ(humanReadableTimeSpan(later(61500), t0), "61 s");
    EXPECT_EQ(humanReadableTimeSpan(later(301000), t0), "5 min");
    // Across midnight and days: the whole span counts.
    EXPECT_EQ(humanReadableTimeSpan(later(2 * 86400000LL + 60000), t0), "2881 min");
}

} // namespace
