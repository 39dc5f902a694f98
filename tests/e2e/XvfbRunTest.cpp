#include "tests/support/XvfbRun.h"
#include "testbed/Sandbox.h"
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// An Xvfb first on PATH: on the starts whose count matches the pattern it announces a display that no
// server holds and ends before anything connects, as a server that dies at once would; on the others it is
// the real server.
std::map<std::string, std::string> FlakyXvfbFirstOnPath(const TTempDir& temp,
                                                        const std::string& sEndingStarts) {
    fs::create_directory(temp.File("bin"));
    WriteScript(temp.File("bin/Xvfb"), R"(#!/usr/bin/env bash
starts="$(dirname "$0")/starts"
count=$(( $(cat "$starts" 2>/dev/null || echo 0) + 1 ))
echo $count >"$starts"
case $count in
)" + sEndingStarts + R"() echo "stand-in server $count ends" >&2; echo 59535 >&3 ;;
*) exec /usr/bin/Xvfb "$@" ;;
esac
)");
    const char* path = std::getenv("PATH");
    return {{"PATH", temp.File("bin") + ":" + (path ? path : "/usr/bin:/bin")}};
}

TEST(XvfbRunTest, AServerGoneBeforeTheProgramStartsIsReplacedAndTheProgramRunsOnTheNext) {
    REQUIRE_OR_SKIP(XvfbInstalled(), cNeedsXvfb);
    TTempDir temp;
    TSandbox sandbox{temp.Path()};
    std::map<std::string, std::string> env = FlakyXvfbFirstOnPath(temp, "*[13579]");
    env.insert({{"HOME", sandbox.Home()}, {"TOLVANE_ROOT", sandbox.SystemRoot()}});
    const std::string output = RunUnderXvfb(temp, "Uninstall Tolvane",
                                            std::string(TOLVANE_BUNDLE_DIR) +
                                                "/../TolvaneUninstall.app/Contents/MacOS/TolvaneUninstall",
                                            {}, env);
    EXPECT_NE(output.find("Xvfb 1 on :59535 is gone\nstarting another Xvfb\n"), std::string::npos) << output;
    EXPECT_NE(output.find("windows:\nUninstall Tolvane\nend\n"), std::string::npos) << output;
    EXPECT_NE(output.find("exit: 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("script exit:"), std::string::npos) << output;
    EXPECT_EQ(ReadFileText(temp.File("bin/starts")), "2\n");
}

// Five servers gone: the program never runs, and every server's log is there to read.
TEST(XvfbRunTest, WhenNoServerAnswersTheProgramDoesNotRunAndEveryServersLogIsShown) {
    TTempDir temp;
    const std::string output =
        RunUnderXvfb(temp, "Any", "/usr/bin/touch", {temp.File("started")}, FlakyXvfbFirstOnPath(temp, "*"));
    EXPECT_NE(output.find("Xvfb 5 on :59535 is gone\nxvfb-1.log:\nstand-in server 1 ends\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("xvfb-5.log:\nstand-in server 5 ends\nscript exit: 1\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("windows:"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(temp.File("started")));
}

} // namespace
