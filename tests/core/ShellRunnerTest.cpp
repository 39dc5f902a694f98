/*
 * Runs TShell's runners on small shell scripts that the fixture writes into dir, and checks what
 * reaches the program and what comes back. The checks cover arguments passed unchanged, exit
 * statuses that only RunTask and LaunchTask report, the working folder, empty or unstartable
 * programs that leave no child, and output that is not UTF-8. LaunchTask's tests pace the script
 * through its callback: each call creates a step file that the script is polling for with WaitFor,
 * so each piece of output arrives in a separate call. ExecuteAndWait's tests check input feeding,
 * draining both outputs, SIGPIPE, and that the caller's descriptors are not handed on.
 */
#include "tests/support/ShellScriptFixture.h"
#include "tests/support/TestSupport.h"

#include "shell/Shell.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Prints the number of its arguments, then each one in brackets on a line of its own.
const char* const cArgsScript = "#!/bin/sh\n"
                                "printf '%s\\n' \"$#\"\n"
                                "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";

// Waits (bounded) until the test has created the file named by the argument.
std::string WaitFor(const std::string& sFile) {
    // The loop polls every 10 ms at most 6000 times, so about 60 seconds. After that the script
    // goes on even if the file never appeared, rather than hanging the test.
    return "i=0; while [ ! -e '" + sFile + "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n";
}

// Adds nothing to the shared script fixture. It exists only to name this group of tests.
class ShellRunnerTest : public TShellScriptFixture {};

TEST_F(ShellRunnerTest, ArgumentsReachTheProgramUnchanged) {
    const std::string script = Script("args.sh", cArgsScript);
    // The cases cover no arguments, blanks, quotes, backslashes, shell command characters, leading
    // dashes, empty and padded strings, a glob, a variable and non-ASCII bytes. Any splitting,
    // expanding or requoting would change the printed count or a bracketed line.
    const std::vector<TScriptArguments> cases = {
        {},
        {"a b"},
        {"\"quoted\"", "'single'", "back\\slash"},
        {"x; touch pwned", "$(touch pwned2)", "`touch pwned3`", "a|b", "a > b"},
        {"-n", "--help", "-"},
        {"", "  padded  ", "tab\there", "*", "$HOME", "\xC3\xA9t\xC3\xA9"},
    };
    for (const TScriptArguments& args : cases) {
        // For example {"a b"} is expected to print "1\n[a b]\n".
        std::string expected = std::to_string(args.size()) + "\n";
        for (const std::string& a : args)
            expected += "[" + a + "]\n";
        std::string out;
        EXPECT_EQ(TShell::RunScript(script, args, out), 0);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(TShell::RunTask(script, dir.Path(), args, out), 0);
        EXPECT_EQ(out, expected);
    }
    // None of the marker files exist, so no command hidden in an argument was run by a shell.
    EXPECT_FALSE(fs::exists(dir.File("pwned")));
    EXPECT_FALSE(fs::exists(dir.File("pwned2")));
    EXPECT_FALSE(fs::exists(dir.File("pwned3")));
}

TEST_F(ShellRunnerTest, EchoOutputIsExactAndPathIsTrimmed) {
    std::string out = "stale";
    // The blanks and newline around the path are trimmed. The old "stale" text is replaced, not
    // appended to.
    EXPECT_EQ(TShell::RunScript(" \t/bin/echo \n", {"a b"}, out), 0);
    EXPECT_EQ(out, "a b\n");
}

TEST_F(ShellRunnerTest, OnlyRunTaskAndLaunchTaskReportTheExitStatus) {
    const std::string script = Script("exit3.sh", "#!/bin/sh\necho partial\nexit 3\n");
    std::string out;
    // RunScript reports 0 even though /bin/false exits with 1. RunTask reports the real status,
    // and keeps the output written before the exit.
    EXPECT_EQ(TShell::RunScript("/bin/false", {}, out), 0);
    EXPECT_EQ(TShell::RunTask("/bin/false", dir.Path(), {}, out), 1);
    EXPECT_EQ(TShell::RunTask(script, dir.Path(), {}, out), 3);
    EXPECT_EQ(out, "partial\n");
    EXPECT_EQ(TShell::LaunchTask(script, dir.Path(), {}, nullptr), 3);
}

TEST_F(ShellRunnerTest, RunTaskRunsInTheWorkingFolder) {
    fs::create_directories(dir.File("work folder"));
    std::string out;
    // The folder's surrounding blanks are trimmed. pwd prints the resolved path, hence the
    // comparison with fs::canonical.
    EXPECT_EQ(TShell::RunTask("/bin/pwd", " " + dir.File("work folder") + " ", {}, out), 0);
    EXPECT_EQ(out, fs::canonical(dir.File("work folder")).string() + "\n");
}

TEST_F(ShellRunnerTest, EmptyPathOrWorkingFolderStartsNothing) {
    // Any start of the script leaves a .ran file beside it, which the end of the test checks for.
    const std::string script = Script("marker.sh", "#!/bin/sh\ntouch \"$0.ran\"\necho ran\n");
    std::vector<int> results;
    std::string out = "stale";
    results.push_back(TShell::RunScript("", {}, out));
    EXPECT_EQ(out, "");
    out = "stale";
    results.push_back(TShell::RunScript(" \t ", {}, out));
    EXPECT_EQ(out, "");
    out = "stale";
    results.push_back(TShell::RunTask("", dir.Path(), {}, out));
    EXPECT_EQ(out, "");
    out = "stale";
    results.push_back(TShell::RunTask(script, "", {}, out));
    EXPECT_EQ(out, "");
    out = "stale";
    results.push_back(TShell::RunTask(script, " \n", {}, out));
    EXPECT_EQ(out, "");
    // The callback fails the test if it is ever called, meaning some output arrived.
    results.push_back(TShell::LaunchTask(script, "", {}, [](const std::string&) { FAIL(); }));
    results.push_back(TShell::LaunchTask("", dir.Path(), {}, [](const std::string&) { FAIL(); }));
    // Every empty or blank path or working folder gives 0 and cleared output, not an error status.
    for (int r : results)
        EXPECT_EQ(r, 0);
    EXPECT_FALSE(fs::exists(script + ".ran"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellRunnerTest, ProgramThatCannotStartLeavesTheCallerAlone) {
    WriteFileText(dir.File("not-executable"), "#!/bin/sh\necho hi\n");
    fs::create_directories(dir.File("a folder"));
    const std::string good = Script("good.sh", "#!/bin/sh\necho hi\n");
    // A missing file, a file without execute permission, and a folder.
    for (const std::string& program :
         {dir.File("missing"), dir.File("not-executable"), dir.File("a folder")}) {
        SCOPED_TRACE(program);
        std::string out = "stale", err = "stale";
        // RunScript reports 0 even for a failed start. RunTask and LaunchTask report a non-zero
        // status.
        EXPECT_EQ(TShell::RunScript(program, {}, out), 0);
        EXPECT_EQ(out, "");
        EXPECT_NE(TShell::RunTask(program, dir.Path(), {}, out), 0);
        EXPECT_EQ(out, "");
        EXPECT_NE(TShell::LaunchTask(program, dir.Path(), {}, [](const std::string&) { FAIL(); }), 0);
        TShell::ExecuteAndWait(program, {}, "", "input", out, err);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
    }
    // A working folder that does not exist: the program is not started there (nor anywhere else).
    std::string out;
    // The program itself is fine. Only its working folder is missing.
    EXPECT_NE(TShell::RunTask(good, dir.File("no such folder"), {}, out), 0);
    EXPECT_EQ(out, "");
    // Had a copy of this process been left running or exited, it would show up as a child.
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellRunnerTest, OutputThatIsNotUtf8ReadsAsEmpty) {
    // The byte \377 never occurs in UTF-8, so the whole output is dropped, not just the bad part,
    // while the exit status 5 still comes through.
    const std::string bad = Script("bad.sh", "#!/bin/sh\nprintf 'abc\\377\\n'\nexit 5\n");
    const std::string good = Script("good.sh", "#!/bin/sh\nprintf '\\303\\251t\\303\\251\\n\\n'\n");
    std::string out;
    EXPECT_EQ(TShell::RunTask(bad, dir.Path(), {}, out), 5);
    EXPECT_EQ(out, "");
    TShell::RunScript(good, {}, out);
    // RunScript keeps the output as written, including both trailing newlines.
    EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9\n\n");
}

TEST_F(ShellRunnerTest, LaunchTaskHandsOnTheRunningConcatenation) {
    const std::string step1 = dir.File("step1"), step2 = dir.File("step2");
    const std::string script =
        Script("progress.sh", "#!/bin/sh\nprintf 'a\\n'\n" + WaitFor(step1) + "printf 'b\\n'\n" +
                                  WaitFor(step2) + "printf '  c d \\n\\n'\nexit 4\n");
    std::vector<std::string> seen;
    // Each call receives all output so far. The nth call creates step n, releasing the script's
    // next wait, so the three pieces arrive separately.
    const int status = TShell::LaunchTask(script, dir.Path(), {}, [&](const std::string& text) {
        seen.push_back(text);
        WriteFileText(dir.File("step" + std::to_string(seen.size())), "");
    });
    EXPECT_EQ(status, 4);
    // Lines are joined with nothing between them and the blanks at their ends dropped: "  c d "
    // after "ab" gives "abc d", and the trailing newlines vanish.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "abc d"}));
}

TEST_F(ShellRunnerTest, LaunchTaskKeepsACharacterSplitBetweenTwoReads) {
    const std::string step1 = dir.File("step1");
    // U+00E9 is C3 A9; the program writes the first byte, waits, then the second.
    const std::string script =
        Script("split.sh", "#!/bin/sh\nprintf '\\303'\n" + WaitFor(step1) + "printf '\\251 ok\\n'\n");
    std::vector<std::string> seen;
    // The first read holds only the lead byte. It is held back rather than dropped or passed on
    // broken, so the first call sees "", and creating step1 releases the second byte.
    TShell::LaunchTask(script, dir.Path(), {}, [&](const std::string& text) {
        seen.push_back(text);
        WriteFileText(dir.File("step" + std::to_string(seen.size())), "");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"", "\xC3\xA9 ok"}));
}

TEST_F(ShellRunnerTest, ExecuteAndWaitFeedsInputAndReturnsBothOutputs) {
    fs::create_directories(dir.File("cwd"));
    // cat echoes the input to standard output. The error stream then gets a line of text and the
    // working folder.
    const std::string script = Script("io.sh", "#!/bin/sh\ncat\nprintf 'to-err\\n' >&2\npwd >&2\n");
    std::string out = "stale", err = "stale";
    TShell::ExecuteAndWait(script, {}, dir.File("cwd"), "  hello world \n", out, err);
    // Standard output comes back trimmed ("  hello world \n" becomes "hello world"), while
    // standard error keeps its newlines.
    EXPECT_EQ(out, "hello world");
    EXPECT_EQ(err, "to-err\n" + fs::canonical(dir.File("cwd")).string() + "\n");

    const std::string args = Script("args.sh", cArgsScript);
    // An empty working folder does not stop ExecuteAndWait: the script runs and its output comes
    // back.
    TShell::ExecuteAndWait(args, {"one two", "-x"}, "", "", out, err);
    EXPECT_EQ(out, "2\n[one two]\n[-x]\n");
    EXPECT_EQ(err, "");
}

TEST_F(ShellRunnerTest, ExecuteAndWaitDrainsBothStreamsWhileFeedingInput) {
    // A megabyte to standard error before the program reads any input, then its input echoed: with
    // either stream left unread, the program and the caller would wait on each other for ever.
    const std::string script =
        Script("flood.sh", "#!/bin/sh\nhead -c 1048576 /dev/zero | tr '\\000' e >&2\ncat\nprintf end >&2\n");
    // Two megabytes of input and one of error output, both far more than a pipe holds, so input
    // and error must be handled at the same time.
    const std::string input(2 * 1048576, 'x');
    std::string out, err;
    TShell::ExecuteAndWait(script, {}, "", input, out, err);
    EXPECT_EQ(out.size(), input.size());
    EXPECT_EQ(out, input);
    // 1048576 'e' bytes followed by "end" make 1048579 bytes.
    ASSERT_EQ(err.size(), 1048576u + 3);
    EXPECT_EQ(err.substr(0, 4), "eeee");
    EXPECT_EQ(err.substr(err.size() - 3), "end");
}

TEST_F(ShellRunnerTest, ProgramThatStopsReadingDoesNotEndTheCaller) {
    const std::string input(4 * 1048576, 'x');
    std::string out, err;
    // /bin/true reads none of its input. Writing to a pipe that has no reader raises SIGPIPE,
    // which by default would end the caller.
    TShell::ExecuteAndWait("/bin/true", {}, "", input, out, err);
    EXPECT_EQ(out, "");
    const std::string script = Script("head.sh", "#!/bin/sh\nhead -c 10\n");
    TShell::ExecuteAndWait(script, {}, "", input, out, err);
    // head takes the first 10 bytes and exits, leaving most of the input unwritten.
    EXPECT_EQ(out, "xxxxxxxxxx");
    // Still here, with SIGPIPE neither pending nor blocked afterwards.
    sigset_t pending, mask;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
}

TEST_F(ShellRunnerTest, CallersDescriptorsAreNotPassedOn) {
    // Without close-on-exec, this descriptor and its copy at 57 would be inherited by any started
    // program unless the runner closes them.
    const int fd = ::open(dir.File("probe").c_str(), O_CREAT | O_WRONLY, 0600); // no close-on-exec
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, 57), 57);
    std::string out;
    TShell::RunScript("/usr/bin/readlink", {"/proc/self/fd/57"}, out);
    // readlink finds no descriptor 57 in the started program and prints nothing.
    EXPECT_EQ(out, "");
    // The probe itself works: the caller's own descriptor resolves.
    EXPECT_EQ(fs::read_symlink("/proc/self/fd/57"), fs::path(dir.File("probe")));
    ::close(57);
    ::close(fd);
}

} // namespace
