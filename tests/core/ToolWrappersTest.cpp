/*
 * Checks the wrappers that start external tools. Each test first points a tool-path setting at a
 * recording script, to see the exact working folder and arguments passed. It then points the
 * setting at the real system tool, to see the real effect. The recorder rewrites its log beside
 * itself on every run, so each check sees only the latest call.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ToolWrappers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ToolWrappersTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TTempDir dir;
    // Stands in for a tool: records its working folder and arguments, exits with status 11.
    std::string recorder = dir.File("tool.sh");

    // Each argument is bracketed on its own line, so a path with a space shows as one argument.
    // The padded echo lets runId's trimming be seen.
    ToolWrappersTest() {
        WriteScript(recorder, "#!/bin/sh\n"
                              "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$0.log\"\n"
                              "echo ' output '\nexit 11\n");
    }
    std::string Recorded() { return ReadFileText(recorder + ".log"); }
    std::string CurrentFolder() { return fs::current_path().string() + "\n"; }
};

TEST_F(ToolWrappersTest, ChmodRunsOnlyForAnExistingFile) {
    sChmodPath = recorder;
    // A missing target starts no process at all, so no log is written.
    runChmod(dir.File("missing"), "+x");
    EXPECT_FALSE(fs::exists(recorder + ".log"));
    WriteFileText(dir.File("script name.sh"), "#!/bin/sh\n");
    runChmod(dir.File("script name.sh"), "+x");
    // The spaced path arrives as a single argument, after the mode.
    EXPECT_EQ(Recorded(), CurrentFolder() + "[+x]\n[" + dir.File("script name.sh") + "]\n");

    sChmodPath = "/usr/bin/chmod";
    runChmod(dir.File("script name.sh"), "+x");
    EXPECT_EQ(::access(dir.File("script name.sh").c_str(), X_OK), 0);
}

TEST_F(ToolWrappersTest, IdPassesItsOptionAndTrimsTheOutput) {
    sIdPath = recorder;
    // An empty option is not passed on, so the log holds only the working folder.
    EXPECT_EQ(runId(""), "output");
    EXPECT_EQ(Recorded(), CurrentFolder());
    EXPECT_EQ(runId("-gn"), "output");
    EXPECT_EQ(Recorded(), CurrentFolder() + "[-gn]\n");

    sIdPath = "/usr/bin/id";
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(runId("-un"), pw->pw_name);

    // An empty tool path gives an empty string, and so does a tool that fails.
    sIdPath = "";
    EXPECT_EQ(runId("-un"), "");
    sIdPath = "/bin/false";
    EXPECT_EQ(runId("-un"), "");
}

// Even with no id tool set, -F still yields a name: the real account's GECOS field, cut at its
// first comma.
TEST_F(ToolWrappersTest, FullNameComesFromTheAccount) {
    sIdPath = "";
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    EXPECT_EQ(runId("-F"), gecos.substr(0, gecos.find(',')));
}

TEST_F(ToolWrappersTest, CpPassesTheOptionOnlyWhenGiven) {
    sCpPath = recorder;
    runCp(dir.File("a b"), dir.File("c d"), "");
    EXPECT_EQ(Recorded(), CurrentFolder() + "[" + dir.File("a b") + "]\n[" + dir.File("c d") + "]\n");
    runCp(dir.File("a b"), dir.File("c d"), "-p");
    EXPECT_EQ(Recorded(), CurrentFolder() + "[-p]\n[" + dir.File("a b") + "]\n[" + dir.File("c d") + "]\n");

    sCpPath = "/usr/bin/cp";
    WriteFileText(dir.File("source"), "payload");
    // The copy can only have this two-day-old stamp if -p carried the modification time over.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir.File("source"), stamp);
    runCp(dir.File("source"), dir.File("copy"), "-p");
    EXPECT_EQ(ReadFileText(dir.File("copy")), "payload");
    EXPECT_EQ(fs::last_write_time(dir.File("copy")), stamp);
}

TEST_F(ToolWrappersTest, UnZipRunsInTheFolderAndReturnsTheStatus) {
    sUnzipPath = recorder;
    fs::create_directories(dir.File("target folder"));
    // The recorder's status 11 comes back. The log shows it ran in the target folder and got the
    // options, then the archive, then the member.
    EXPECT_EQ(runUnZip("job.metadata", dir.File("archive.zip"), dir.File("target folder"), {"-o"}), 11);
    // The folder is compared in resolved form, as the script's pwd reports it.
    EXPECT_EQ(Recorded(), fs::canonical(dir.File("target folder")).string() + "\n[-o]\n[" +
                              dir.File("archive.zip") + "]\n[job.metadata]\n");

    // The real tools: one member out of an archive, into the folder.
    fs::create_directories(dir.File("src"));
    WriteFileText(dir.File("src/job.metadata"), "[Job]\n");
    WriteFileText(dir.File("src/other.vmdk"), "disk");
    std::string out;
    // Zip runs from inside src, so the members are stored without folder names.
    ASSERT_EQ(TShell::RunTask("/usr/bin/zip", dir.File("src"),
                              {"-q", dir.File("archive.zip"), "job.metadata", "other.vmdk"}, out),
              0);
    sUnzipPath = "/usr/bin/unzip";
    EXPECT_EQ(runUnZip("job.metadata", dir.File("archive.zip"), dir.File("target folder"), {"-o", "-q"}), 0);
    EXPECT_EQ(ReadFileText(dir.File("target folder/job.metadata")), "[Job]\n");
    EXPECT_FALSE(fs::exists(dir.File("target folder/other.vmdk")));
    EXPECT_NE(runUnZip("job.metadata", dir.File("missing.zip"), dir.File("target folder"), {"-o", "-q"}), 0);
    // An empty folder starts nothing.
    EXPECT_EQ(runUnZip("job.metadata", dir.File("archive.zip"), "", {"-o"}), 0);
}

} // namespace
