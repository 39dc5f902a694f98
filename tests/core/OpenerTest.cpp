/*
 * Checks which targets may be opened and that an opener receives its target as a single argument.
 * A shell script stands in for the opener: it writes its argument count and each argument in
 * brackets to a temporary file, then renames it to ".out". Start records each launched pid, the
 * destructor waits on each, and OpenerRecord polls for the record, so every test reads the result
 * only after the script finished writing.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "shell/Opener.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class OpenerTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TTempDir dir;
    // Records its arguments, then renames the record into place so it is seen only when complete.
    std::string opener = dir.File("opener.sh");

    OpenerTest() {
        WriteScript(opener, "#!/bin/sh\n"
                            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                            " > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    }

    // Openers started here run detached; each is followed to its end, so none outlives the test.
    std::vector<pid_t> started;

    ~OpenerTest() override {
        // HoldsWithin gives each started opener up to 60 to report an outcome through
        // OpenerOutcome.
        for (const pid_t pid : started)
            HoldsWithin([&] { return OpenerOutcome(pid, opener, "").has_value(); }, 60);
    }

    // As StartOpener, with the opener followed.
    bool Start(const std::string& sTarget) {
        const TOpenerStart start = LaunchOpener(opener, sTarget);
        // Only a positive pid means a process was started; refused launches are not waited for.
        if (start.pid > 0)
            started.push_back(start.pid);
        return start.pid > 0;
    }

    // The opener runs detached; wait (bounded) for its record.
    std::string OpenerRecord() {
        // 6000 waits of 10 ms end the wait for a missing record after about a minute.
        for (int i = 0; i < 6000 && !fs::exists(opener + ".out"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadFileText(opener + ".out");
    }
};

// The expectations: only the https scheme, in any letter case, with something after it and no line
// break; folders must be absolute, exist and be folders.
TEST_F(OpenerTest, OnlyHttpsAddressesAndExistingFoldersAreOpenable) {
    fs::create_directories(dir.File("shown"));
    WriteFileText(dir.File("plain.txt"), "x");
    const struct {
        std::string target;
        bool openable;
    } cases[] = {
        {"https://www.example.com/documentation/configuring/", true},
        {"HTTPS://www.example.com/", true},
        {"http://www.example.com/", false},
        {"https://", false},
        {"https://example.com/a\nb", false},
        {"file:///etc/passwd", false},
        {"-n", false},
        {"", false},
        {dir.File("shown"), true},
        {dir.File("missing"), false},
        {dir.File("plain.txt"), false},
        {"relative/folder", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableTarget(c.target), c.openable) << c.target;
}

TEST_F(OpenerTest, FolderWithSpecialCharactersIsPassedAsOneArgument) {
    // Quotes, a semicolon and a command substitution must reach the script as one unchanged
    // argument, creating no file.
    const std::string folder = dir.File("Backup \"1\" 'x'; touch pwned $(touch pwned2)");
    fs::create_directories(folder);
    ASSERT_TRUE(Start(folder));
    EXPECT_EQ(OpenerRecord(), "1\n[" + folder + "]\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir.File("pwned")));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(OpenerTest, HttpsAddressIsPassedAsOneArgument) {
    const std::string address = "https://www.example.com/documentation/a page/?q=1&r=2;x";
    ASSERT_TRUE(Start(address));
    EXPECT_EQ(OpenerRecord(), "1\n[" + address + "]\n");
}

TEST_F(OpenerTest, RefusedTargetsStartNothingAndAreLogged) {
    // Refused targets return false and TShell::Open refuses an option-like text; the log then has
    // a header plus one line each, and no record file appears.
    EXPECT_FALSE(StartOpener(opener, "http://www.example.com/"));
    EXPECT_FALSE(StartOpener(opener, dir.File("missing")));
    TShell::Open("--version");
    const std::vector<std::string> log = AppLog();
    ASSERT_EQ(log.size(), 4u); // the new log's header line, then one line each
    EXPECT_EQ(log[1],
              "Not opening \"http://www.example.com/\": only an https address or an existing folder is "
              "opened.");
    EXPECT_NE(log[2].find(dir.File("missing")), std::string::npos);
    EXPECT_NE(log[3].find("--version"), std::string::npos);
    EXPECT_FALSE(fs::exists(opener + ".out"));
    EXPECT_FALSE(fs::exists(opener + ".tmp"));
}

} // namespace
