#include "tests/support/ShellScriptFixture.h"
#include "tests/support/TestSupport.h"

#include "shell/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

class ChildProcessTest : public TShellScriptFixture {};

// A program reaped by someone else no longer holds its id, which may then be another's: whatever its owner
// does next, nothing is signalled. Here a process it started keeps the group's id from being reused, so a
// signal to the group would end that process, and its being alive shows that none was sent.
TEST_F(ChildProcessTest, AProgramReapedElsewhereIsNeverSignalledAgain) {
    // The program ends only once its answer is read, so its owner never sees it end before it is reaped
    // elsewhere (an end it sees ends the group, as it should).
    const std::string program = Script("starter.sh", "#!/bin/sh\nsleep 1000 >/dev/null 2>&1 &\necho $!\n"
                                                     "while [ ! -e \"$1\" ]; do sleep 0.01; done\n");
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(30); };
    const std::pair<const char*, std::function<void(TChildProcess&)>> cases[] = {
        {"read to its end, then killed",
         [&](TChildProcess& child) {
             std::string rest;
             while (child.ReadOutputSome(rest, soon()) == TOutputWait::owData) {
             }
             child.Kill();
         }},
        {"killed", [](TChildProcess& child) { child.Kill(); }},
        {"waited for", [](TChildProcess& child) { child.Wait(); }},
    };
    std::vector<pid_t> started;
    for (const auto& [name, then] : cases) {
        SCOPED_TRACE(name);
        const std::string answered = dir.File(std::string("answered ") + name);
        TSpawnRequest request;
        request.sProgram = program;
        request.args = {answered};
        request.error = TStdStream::ssNull;
        TChildProcess child(request);
        ASSERT_TRUE(child.Started());
        std::string answer;
        while (answer.find('\n') == std::string::npos &&
               child.ReadOutputSome(answer, soon()) == TOutputWait::owData) {
        }
        started.push_back(std::atoi(answer.c_str()));
        ASSERT_GT(started.back(), 0) << answer;
        WriteFileText(answered, "");
        ASSERT_EQ(::waitpid(child.Pid(), nullptr, 0), child.Pid());
        then(child);
    }
    // A signal takes a moment to end a process: the first look allows a second for that.
    for (size_t n = 0; n < started.size(); ++n) {
        EXPECT_FALSE(ProcessGoneWithin(started[n], n == 0 ? 1 : 0)) << cases[n].first;
        ::kill(started[n], SIGKILL);
    }
}

} // namespace
