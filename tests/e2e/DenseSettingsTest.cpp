#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "ini/FileSizeLimits.h"
#include "settingsfiles/ZRSettings.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The worker's peak may exceed that of the same launch with a plain settings file by this much at most:
// four times the largest settings file it reads.
constexpr long cDenseAllowanceKiB = 4 * cMaxSettingsFileBytes / 1024;
// A launch that has not ended by then is held up by the settings file.
constexpr int cLaunchTimeoutSeconds = 300;

// A launch of three cycles with the backup queued, whose peak is what the worker holds at once.
TChildResult RunBackup(const TBackupFixtureState& backup) {
    backup.QueueOnDemandBackup();
    TWorkerKnobs knobs = TBackupFixtureState::Knobs(3, 10);
    knobs.bReuseFreedMemory = true;
    const TChildResult run = RunTestWorker(backup.db.sandbox, knobs, {}, cLaunchTimeoutSeconds);
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    return run;
}

// The worker reads the user's settings file in every cycle. One at its size limit whose values are
// followed by over five million "a=" lines still gives its values and costs the worker at most four times
// its size beyond the same launch with a plain file, and the backup queued with it finishes. Holding each
// of those lines as two strings took the worker over half a gigabyte.
TEST(DenseSettingsTest, ASettingsFileOfShortLinesKeepsTheWorkerWithinItsMemory) {
    TBackupFixtureState backup;
    const std::string plainSettings = "\xEF\xBB\xBF[General]\nconfig.version=1.0\nBackup.Enabled=true\n";
    WriteFileText(TZRSettings::FilePath(), plainSettings);
    const TChildResult plain = RunBackup(backup);
    ASSERT_GT(plain.PeakResidentKiB(), 0);

    // Written a piece at a time, so that this process never holds the whole text.
    std::ofstream file(TZRSettings::FilePath(), std::ios::binary | std::ios::trunc);
    file << plainSettings;
    constexpr size_t cPieceLines = 100'000;
    std::string piece;
    for (size_t line = 0; line < cPieceLines; ++line)
        piece += "a=\n";
    for (size_t left = (cMaxSettingsFileBytes - plainSettings.size()) / 3; left > 0;) {
        const size_t lines = std::min(left, cPieceLines);
        file.write(piece.data(), static_cast<std::streamsize>(3 * lines));
        left -= lines;
    }
    file.close();
    const TChildResult dense = RunBackup(backup);
    EXPECT_LE(dense.PeakResidentKiB() - plain.PeakResidentKiB(), cDenseAllowanceKiB)
        << "plain " << plain.PeakResidentKiB() << " KiB, dense " << dense.PeakResidentKiB() << " KiB";
    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished"), 2);
    const std::vector<std::string> log = backup.WorkerLog();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("counts as damaged") != std::string::npos;
    }));
    EXPECT_TRUE(TZRSettings::Read().Main.backupEnabled);
}

} // namespace
