#include "testbed/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr long cHeldKiB = 64 * 1024;

// A program's peak is its own, with what it waited for, however large the test that started it has grown.
TEST(RunChildTest, ThePeakIsTheProgramsOwnNotTheTestsThatStartedIt) {
    std::vector<char> held(cHeldKiB * 1024, 'x');
    const TChildResult small = RunChild("/bin/true", {});
    EXPECT_EQ(small.iExitCode, 0) << small.sOutput;
    EXPECT_GT(small.PeakResidentKiB(), 0);
    EXPECT_LT(small.PeakResidentKiB(), cHeldKiB) << "this test holds " << held.size() / 1024 << " KiB";

    const TChildResult large =
        RunChild("/bin/sh", {"-c", "/usr/bin/python3 -c 'b = b\"x\" * (64 << 20)'; true"});
    EXPECT_EQ(large.iExitCode, 0) << large.sOutput;
    EXPECT_GE(large.PeakResidentKiB(), cHeldKiB);
}

// A program that exits on its own but whose peak never came fails every check of its peak, saying why,
// instead of passing it as a peak of nothing.
TEST(RunChildTest, APeakNeverReportedFailsItsCheck) {
    // The program puts a folder in the place of tolvanePeak's report (its first argument), so that none can
    // be written, and names it.
    const TChildResult run =
        RunChild("/bin/sh", {"-c", "r=$(tr '\\0' '\\n' </proc/$PPID/cmdline | sed -n 2p) && rm \"$r\" && "
                                   "mkdir \"$r\" && printf %s \"$r\""});
    if (!run.sOutput.empty())
        ::rmdir(run.sOutput.c_str());
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_THAT([&] { run.PeakResidentKiB(); }, ThrowsMessage<std::runtime_error>(HasSubstr(
                                                    "the peak of /bin/sh was not measured: it exited with "
                                                    "code 0, but tolvanePeak reported no peak")));
}

// The program's end as it ended: its code, -1 when a signal ended it, and a program that cannot start says
// so.
TEST(RunChildTest, TheProgramEndsAsItEnded) {
    EXPECT_EQ(RunChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}).iExitCode, 3);
    EXPECT_EQ(RunChild("/bin/sh", {"-c", "echo out; echo err >&2"}).sOutput, "out\nerr\n");
    EXPECT_EQ(RunChild("/bin/sh", {"-c", "kill -TERM $$"}).iExitCode, -1);
    const TTempDir temp;
    const TChildResult missing = RunChild(temp.File("missing"), {});
    EXPECT_EQ(missing.iExitCode, -1);
    EXPECT_EQ(missing.sOutput, "cannot start " + temp.File("missing"));
}

// A program still running at its time is ended with what it started, and the output ends.
TEST(RunChildTest, AProgramPastItsTimeEndsWithWhatItStarted) {
    const TTempDir temp;
    const std::string pidFile = temp.File("pid");
    const TChildResult run =
        RunChild("/bin/sh", {"-c", "/bin/sleep 600 & echo $! > '" + pidFile + "'; wait"}, {}, 1);
    EXPECT_EQ(run.iExitCode, -1);
    EXPECT_TRUE(run.sOutput.ends_with("killed after 1 s\n")) << run.sOutput;
    EXPECT_THROW(run.PeakResidentKiB(), std::runtime_error);
    // On a machine too busy for the shell to start its sleep within the time, there is nothing to see.
    if (const std::string pid = ReadFileText(pidFile); !pid.empty()) {
        EXPECT_TRUE(ProcessGoneWithin(std::stoi(pid), 10));
    }
}

} // namespace
