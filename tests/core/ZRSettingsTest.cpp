/*
 * Tests TZRSettings, which keeps a backup on/off switch and a config version in a settings file
 * under sUserAppSupportPath. The tests cover creating the defaults once, reading the switch from
 * many spellings, rewriting its line, and refusing a change when the version is missing. They also
 * check that a reader never sees the switch off during rewrites, and that section names chosen to
 * share hash bits cost no more to read than random ones. SetUp points the path at the fixture's
 * temp directory, so File() always lies there.
 */
#include "tests/support/CollidingNames.h"
#include "tests/support/CpuTime.h"
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "settingsfiles/ZRSettings.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ZRSettingsTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // The trailing slash is kept because the path is joined directly to the file name.
    void SetUp() override { sUserAppSupportPath = state.temp.Path() + "/"; }
    std::string File() { return TZRSettings::FilePath(); }
};

TEST_F(ZRSettingsTest, FirstStartCreatesTheSwitchedOnFileOnce) {
    EXPECT_FALSE(TZRSettings::Read().FileExists);
    EXPECT_FALSE(TZRSettings::Read().Main.backupEnabled);
    TZRSettings::CreateDefaults();
    // The defaults switch backup on with version 1.0. A second CreateDefaults leaves an existing
    // file alone, even one with the switch off.
    EXPECT_EQ(ReadFileText(File()), "\xEF\xBB\xBF[General]\nconfig.version=1.0\nBackup.Enabled=true\n\n");
    WriteFileText(File(), "[General]\nBackup.Enabled=false\n");
    TZRSettings::CreateDefaults();
    EXPECT_EQ(ReadFileText(File()), "[General]\nBackup.Enabled=false\n");
}

TEST_F(ZRSettingsTest, SwitchValues) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"true", true}, {" YES ", true}, {"True", true}, {"1", false}, {"on", false}, {"", false}};
    for (const auto& c : cases) {
        WriteFileText(File(), std::string("[general]\nbackup.enabled = ") + c.value + "\n");
        const TZRSettingsData d = TZRSettings::Read();
        EXPECT_TRUE(d.FileExists);
        EXPECT_EQ(d.Main.backupEnabled, c.on) << c.value;
        EXPECT_EQ(d.Main.configVersion, "1.0");
    }
}

TEST_F(ZRSettingsTest, ChangingTheSwitchRewritesItsLine) {
    WriteFileText(File(), "[General]\nconfig.version = 1.0\nBackup.Enabled=true\nkept=by hand\n");
    // The switch line is rewritten with the key spelt backup.Enabled, other keys are kept, and
    // config.version loses its blanks.
    TZRSettings::changeBackupState(false);
    EXPECT_EQ(ReadFileText(File()),
              "\xEF\xBB\xBF[General]\nconfig.version=1.0\nbackup.Enabled=false\nkept=by hand\n\n");
    EXPECT_FALSE(TZRSettings::Read().Main.backupEnabled);
}

// Without config.version the change is refused. Under the worker it only logs and keeps the file;
// otherwise a notice is shown and the file no longer exists afterwards.
TEST_F(ZRSettingsTest, UnreadableVersionLosesTheChange) {
    WriteFileText(File(), "[General]\nBackup.Enabled=true\n");
    sProgName = "tolvaneWorker";
    TZRSettings::changeBackupState(false);
    EXPECT_EQ(ReadFileText(File()), "[General]\nBackup.Enabled=true\n");
    EXPECT_EQ(SysLog().back(), "Error: was not able to parse the generalSettings.ini file ");

    sProgName.clear();
    TZRSettings::changeBackupState(false);
    EXPECT_FALSE(std::filesystem::exists(File()));
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_TRUE(
        state.notices[0].second.starts_with("Error: There was a problem reading the general settings"));
}

TEST_F(ZRSettingsTest, ReaderNeverSeesTheSwitchOffWhileItIsRewritten) {
    TZRSettings::CreateDefaults();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> readsWhileWriting{0};
    std::thread writer([&] {
        started = true;
        // The writer goes on until the reader has read at least once while it wrote.
        for (int i = 0; i < 300 || (readsWhileWriting == 0 && i < 100'000); ++i)
            TZRSettings::changeBackupState(true);
        finished = true;
    });
    // This stays true only if every read saw the switch on.
    bool alwaysOn = true;
    while (!finished) {
        // started is read before the call and finished after it, so a read is counted only when it
        // overlapped the writer's run.
        const bool writing = started;
        alwaysOn = TZRSettings::Read().Main.backupEnabled && alwaysOn;
        if (writing && !finished)
            ++readsWhileWriting;
    }
    writer.join();
    EXPECT_TRUE(alwaysOn);
    EXPECT_GT(readsWhileWriting, 0);
}

// The worker reads this file in every cycle, and a user may fill it with sections. Names chosen so that the
// fixed hash its index once used put them all in one chain (reading 4,000 of them took over a hundred times
// as long as reading random ones) cost the reader no more than random names of the same length.
TEST_F(ZRSettingsTest, SectionNamesChosenToCollideCostNoMoreThanRandomOnes) {
    constexpr size_t cSections = 4'000;
    constexpr int cSharedBits = 20;
    // These names share the low 20 bits of their folded FNV hash, which the loop below checks
    // before any timing.
    const std::vector<std::string> chosen = NamesWithSharedFnvLowBits(cSections, cSharedBits);
    ASSERT_EQ(chosen.size(), cSections);
    for (const std::string& name : chosen)
        ASSERT_EQ(FixedFoldedFnvHash(name) & ((1u << cSharedBits) - 1), 0u) << name;
    const auto cpuOfReading = [&](const std::vector<std::string>& names) {
        std::string text = "[General]\nBackup.Enabled=true\n";
        for (const std::string& name : names)
            text += "[" + name + "]\nk=1\n";
        WriteFileText(File(), text);
        // The least CPU time of five reads on this thread is used, to damp noise.
        return LeastCpuSeconds(5, ThreadCpuSeconds,
                               [] { EXPECT_TRUE(TZRSettings::Read().Main.backupEnabled); });
    };
    const double random = cpuOfReading(RandomNamesLike(chosen));
    const double colliding = cpuOfReading(chosen);
    // Reading the chosen names may cost at most twice as much as reading random ones.
    EXPECT_LT(colliding, 2 * random) << "random " << random << " s, chosen " << colliding << " s";
}

} // namespace
