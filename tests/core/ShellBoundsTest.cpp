#include "tests/support/ShellScriptFixture.h"
#include "tests/support/TestSupport.h"

#include "shell/Shell.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Far beyond any bound below: a runner that took this long waited for the program instead of ending it.
constexpr auto cHang = seconds(30);

bool LogHas(const std::string& sLine) {
    return HasLine(AppLog(), sLine) || HasLine(SysLog(), sLine);
}

// What a runner returned: its status where it reports one, and the output it kept.
struct TRunResult {
    std::optional<int> status;
    std::string output;
};
using TRunner = std::function<TRunResult(const std::string&, const std::string&, const TRunLimits&)>;

const std::vector<std::pair<std::string, TRunner>>& Runners() {
    static const std::vector<std::pair<std::string, TRunner>> runners = {
        {"RunScript",
         [](const std::string& program, const std::string&, const TRunLimits& limits) {
             TRunResult r;
             TShell::RunScript(program, {}, r.output, limits);
             return r;
         }},
        {"RunScriptWithEnvironment",
         [](const std::string& program, const std::string&, const TRunLimits& limits) {
             TRunResult r;
             TShell::RunScriptWithEnvironment(program, {}, {{"LC_ALL", "C"}}, r.output, limits);
             return r;
         }},
        {"RunTask",
         [](const std::string& program, const std::string& folder, const TRunLimits& limits) {
             TRunResult r;
             r.status = TShell::RunTask(program, folder, {}, r.output, limits);
             return r;
         }},
        {"RunTaskBounded",
         [](const std::string& program, const std::string& folder, const TRunLimits& limits) {
             TRunResult r;
             r.status = TShell::RunTaskBounded(program, folder, {}, limits, r.output);
             return r;
         }},
        {"LaunchTask",
         [](const std::string& program, const std::string& folder, const TRunLimits& limits) {
             TRunResult r;
             r.status = TShell::LaunchTask(program, folder, {}, nullptr, limits);
             return r;
         }},
        {"ExecuteAndWait",
         [](const std::string& program, const std::string&, const TRunLimits& limits) {
             TRunResult r;
             std::string errors;
             TShell::ExecuteAndWait(program, {}, "", "", r.output, errors, limits);
             r.output += errors;
             return r;
         }},
    };
    return runners;
}

class ShellBoundsTest : public TShellScriptFixture {
protected:
    // The script with a first step that starts a process of its own, which writes nothing to the script's
    // outputs and would sleep on long after it, and records that process's id in pidFile.
    static std::string StartingAnother(const std::string& sScript, const std::string& sPidFile) {
        const size_t body = sScript.find('\n') + 1;
        return sScript.substr(0, body) + "sleep 1000 >/dev/null 2>&1 &\necho $! >'" + sPidFile + "'\n" +
               sScript.substr(body);
    }
};

// A program that floods its output or stops itself is ended at its bound by every runner, which then
// returns at once with nothing kept, leaves no child behind and logs why; what the program started ends
// with it.
TEST_F(ShellBoundsTest, FloodingOrStoppedProgramIsEndedAtItsBound) {
    const struct {
        const char* name;
        std::string text;
        TRunLimits limits;
        int status;
        std::string why;
        bool bErrorPipeOnly; // only ExecuteAndWait reads the program's errors
    } cases[] = {
        {"flood",
         "#!/bin/sh\nexec yes flood\n",
         {64 * 1024, seconds(60)},
         cOutputPastLimit,
         "its output went past 65536 bytes.",
         false},
        {"errors",
         "#!/bin/sh\nexec yes flood >&2\n",
         {64 * 1024, seconds(60)},
         cOutputPastLimit,
         "its output went past 65536 bytes.",
         true},
        {"stop",
         "#!/bin/sh\necho started\nkill -STOP $$\necho resumed\n",
         {1 << 20, milliseconds(500)},
         cPastTimeLimit,
         "still running after 500 milliseconds.",
         false},
        {"closed",
         "#!/bin/sh\nexec >/dev/null\nexec sleep 60\n",
         {1 << 20, milliseconds(500)},
         cPastTimeLimit,
         "still running after 500 milliseconds.",
         false},
        {"closed both",
         "#!/bin/sh\nexec >/dev/null 2>&1\nexec sleep 60\n",
         {1 << 20, milliseconds(500)},
         cPastTimeLimit,
         "still running after 500 milliseconds.",
         false},
    };
    const std::string pidFile = dir.File("started.pid");
    for (const auto& c : cases) {
        const std::string program = Script(std::string(c.name) + ".sh", StartingAnother(c.text, pidFile));
        for (const auto& [runner, run] : Runners()) {
            if (c.bErrorPipeOnly && runner != "ExecuteAndWait")
                continue;
            SCOPED_TRACE(std::string(c.name) + " by " + runner);
            std::remove(pidFile.c_str());
            const auto start = std::chrono::steady_clock::now();
            const TRunResult result = run(program, dir.Path(), c.limits);
            EXPECT_LT(std::chrono::steady_clock::now() - start, cHang);
            EXPECT_EQ(result.output, "");
            if (result.status) {
                EXPECT_EQ(*result.status, c.status);
            }
            EXPECT_TRUE(LogHas(program + " was ended: " + c.why));
            EXPECT_TRUE(NoChildLeft());
            // A flood begins only once the id is written; a time bound may come first on a busy machine,
            // and what was not started yet needs no ending.
            const pid_t started = std::atoi(ReadFileText(pidFile).c_str());
            if (c.status == cOutputPastLimit) {
                EXPECT_GT(started, 0);
            }
            if (started > 0) {
                EXPECT_TRUE(ProcessGoneWithin(started, 10));
            }
        }
    }
}

// A program that ends while a program it started holds its output and errors open: every runner returns
// as soon as it has ended, long before vmrun's deadline, with its answer kept, and what it started is gone.
TEST_F(ShellBoundsTest, AProgramThatEndsReturnsAtOnceAndWhatItStartedEndsWithIt) {
    const std::string pidFile = dir.File("grandchild.pid");
    const std::string program = Script("orphan.sh", "#!/bin/sh\necho answer\nsleep 300 &\necho $! >'" +
                                                        pidFile + "'\necho done >&2\n");
    const TRunLimits limits = ToolLimits(TTool::tlVmrunQuery);
    ASSERT_GT(limits.timeLimit, 2 * cHang);
    for (const auto& [runner, run] : Runners()) {
        SCOPED_TRACE(runner);
        std::remove(pidFile.c_str());
        const auto start = std::chrono::steady_clock::now();
        const TRunResult result = run(program, dir.Path(), limits);
        EXPECT_LT(std::chrono::steady_clock::now() - start, cHang);
        if (result.status) {
            EXPECT_EQ(*result.status, 0);
        }
        if (runner == "ExecuteAndWait") {
            EXPECT_EQ(result.output, "answer\ndone\n");
        } else if (runner != "LaunchTask") {
            EXPECT_EQ(result.output, "answer\n");
        }
        EXPECT_TRUE(NoChildLeft());
        EXPECT_TRUE(ProcessGoneWithin(std::atoi(ReadFileText(pidFile).c_str()), 10));
    }
}

// Waiting for a program that writes nothing, first with its outputs open and then closed, costs the
// caller almost no processor time: the waits sleep between their looks, as a busy loop would not (it would
// cost about as much processor time as the wait lasts). What the same program costs the caller when it
// ends at once is the start's, and is left out.
TEST_F(ShellBoundsTest, WaitingForAQuietProgramCostsAlmostNoProcessorTime) {
    const auto quietFor = [&](const std::string& sSeconds) {
        return Script("quiet" + sSeconds + ".sh", "#!/bin/sh\nsleep " + sSeconds +
                                                      "\nexec >/dev/null 2>&1\nexec sleep " + sSeconds +
                                                      "\n");
    };
    const std::string instant = quietFor("0");
    const std::string quiet = quietFor("0.5");
    struct TCost {
        std::chrono::nanoseconds cpu;
        std::chrono::nanoseconds wall;
    };
    const auto cpuNow = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto cost = [&](const TRunner& run, const std::string& program) {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = cpuNow();
        const TRunResult result = run(program, dir.Path(), ToolLimits(TTool::tlOther));
        const TCost spent{cpuNow() - cpuStart, std::chrono::steady_clock::now() - wallStart};
        if (result.status) {
            EXPECT_EQ(*result.status, 0);
        }
        return spent;
    };
    for (const auto& [runner, run] : Runners()) {
        SCOPED_TRACE(runner);
        const TCost start = cost(run, instant);
        const TCost wait = cost(run, quiet);
        ASSERT_GE(wait.wall, milliseconds(1000));
        const auto ms = [](std::chrono::nanoseconds t) {
            return std::to_string(std::chrono::duration_cast<milliseconds>(t).count()) + " ms";
        };
        EXPECT_LT((wait.cpu - start.cpu) * 10, wait.wall - start.wall)
            << ms(wait.cpu) << " of " << ms(wait.wall) << ", at once " << ms(start.cpu) << " of "
            << ms(start.wall);
    }
}

TEST_F(ShellBoundsTest, LaunchTaskEndsAProgramSilentPastItsQuietLimitButNotOneThatReports) {
    const std::string silent = Script("silent.sh", "#!/bin/sh\necho a\nexec sleep 60\n");
    std::vector<std::string> seen;
    const auto keep = [&](const std::string& text) { seen.push_back(text); };
    EXPECT_EQ(TShell::LaunchTask(silent, dir.Path(), {}, keep, {1 << 20, seconds(60), milliseconds(300)}),
              cPastTimeLimit);
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    EXPECT_TRUE(LogHas(silent + " was ended: no output for 300 milliseconds."));
    EXPECT_TRUE(NoChildLeft());

    // Twenty dots a little apart, each well within the quiet limit: the program runs to its end.
    const std::string dots =
        Script("dots.sh", "#!/bin/sh\nfor i in $(seq 20); do printf .; sleep 0.02; done\n");
    seen.clear();
    EXPECT_EQ(TShell::LaunchTask(dots, dir.Path(), {}, keep, {1 << 20, seconds(60), seconds(20)}), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::string(20, '.'));
}

TEST_F(ShellBoundsTest, ProgramNeverGetsTheCallersStandardError) {
    std::string out;
    TShell::RunScript("/usr/bin/readlink", {"/proc/self/fd/2"}, out);
    EXPECT_EQ(out, "/dev/null\n");
    EXPECT_EQ(TShell::RunTask("/usr/bin/readlink", dir.Path(), {"/proc/self/fd/2"}, out), 0);
    EXPECT_EQ(out, "/dev/null\n");
    std::string seen;
    TShell::LaunchTask("/usr/bin/readlink", dir.Path(), {"/proc/self/fd/2"},
                       [&](const std::string& text) { seen = text; });
    EXPECT_EQ(seen, "/dev/null");
    std::string errors;
    TShell::ExecuteAndWait("/usr/bin/readlink", {"/proc/self/fd/2"}, "", "", out, errors);
    EXPECT_TRUE(out.starts_with("pipe:")) << out;
    EXPECT_EQ(errors, "");
}

TEST_F(ShellBoundsTest, EveryToolHasABoundedRowAndATestCapShortensOnlyTime) {
    for (int tool = 0; tool <= static_cast<int>(TTool::tlOther); ++tool) {
        const TRunLimits limits = ToolLimits(static_cast<TTool>(tool));
        SCOPED_TRACE(tool);
        EXPECT_GT(limits.timeLimit.count(), 0);
        if (static_cast<TTool>(tool) != TTool::tlUnzipToMemory) {
            EXPECT_GT(limits.iMaxOutputBytes, 0u);
        }
    }
    CapToolTimeLimits(milliseconds(700));
    const TRunLimits zip = ToolLimits(TTool::tlZip);
    CapToolTimeLimits(milliseconds(0));
    EXPECT_EQ(zip.timeLimit, milliseconds(700));
    EXPECT_EQ(zip.quietLimit, milliseconds(700));
    EXPECT_EQ(zip.iMaxOutputBytes, ToolLimits(TTool::tlZip).iMaxOutputBytes);
    EXPECT_EQ(ToolLimits(TTool::tlZip).timeLimit, std::chrono::hours(24));
}

} // namespace
