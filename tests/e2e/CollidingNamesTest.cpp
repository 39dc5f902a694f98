#include "tests/support/CollidingNames.h"
#include "tests/support/CpuTime.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int cRounds = 2;

// The least CPU time of the worker's launches that each back up a machine whose .vmx holds these keys
// besides its own; every backup finishes.
double CpuOfBackingUpWithKeys(const std::vector<std::string>& keys) {
    TSampleMachine machine = StandardSampleMachine("Win 10");
    for (const std::string& key : keys)
        machine.extraVmx.emplace_back(key, "1");
    const TBackupFixtureState backup(machine);
    const double least = LeastCpuSeconds(cRounds, EndedChildrenCpuSeconds, [&] {
        backup.QueueOnDemandBackup();
        const TChildResult run = backup.RunWorker(1);
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    });
    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,1,0,Finished"), cRounds);
    return least;
}

// The worker reads a machine's .vmx several times in each backup, and the user writes it. Keys chosen so
// that the fixed hash the key index once used put them all in one chain (a backup with 10,000 of them
// took six times the CPU of one with random keys) cost the backup no more than random keys of the same
// length.
TEST(CollidingNamesTest, VmxKeysChosenToCollideCostTheBackupNoMoreThanRandomOnes) {
    const std::vector<std::string> chosen = NamesWithSharedFnvLowBits(10'000);
    const double random = CpuOfBackingUpWithKeys(RandomNamesLike(chosen));
    const double colliding = CpuOfBackingUpWithKeys(chosen);
    EXPECT_LT(colliding, 2 * random) << "random " << random << " s, chosen " << colliding << " s";
}

} // namespace
