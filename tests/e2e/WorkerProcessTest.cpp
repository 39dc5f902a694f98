/*
 * These tests launch the worker binary as a child process in a sandbox and check its exit code,
 * its output, its log file and the database's bytes. The worker starts from a database at some
 * version, or from a missing, damaged or older one, and from damaged side files. Request builds
 * the standard launch with three short cycles. RunWorker may replace its arguments and returns
 * standard output and error mixed, while ErrorOfWorker pipes standard error apart for the one test
 * that needs it on its own.
 */
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/SqlStatement.h"
#include "shell/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class WorkerProcessTest : public ::testing::Test {
protected:
    TSandbox sandbox;

    TSpawnRequest Request() const {
        // Three cycles 10 ms apart, with a 50 ms pause on halting, keep each launch short.
        return TestWorkerRequest(sandbox, {.iCycles = 3, .iCyclePauseMs = 10, .iHaltPauseMs = 50});
    }
    // args, when given, in place of the two folders.
    TChildResult RunWorker(std::vector<std::string> args = {}) {
        TSpawnRequest request = Request();
        // An empty list keeps the request's own arguments, the sandbox's two folders.
        if (!args.empty())
            request.args = args;
        return RunChild(request);
    }
    // The worker's standard error alone (RunWorker mixes it into the output).
    std::string ErrorOfWorker() const {
        TSpawnRequest request = Request();
        // Both streams are piped, so standard error is read on its own rather than mixed into the
        // output.
        request.input = TStdStream::ssPipe;
        request.error = TStdStream::ssPipe;
        TChildProcess worker(request);
        std::string output, error;
        worker.Communicate("", output, error);
        worker.Wait();
        return error;
    }
    std::vector<std::string> WorkerLog() { return LogMessages(sandbox.WorkerLogFile()); }
};

TEST_F(WorkerProcessTest, CurrentDatabaseRunsItsCyclesAndExitsCleanly) {
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    // The database's bytes are kept to prove the launch reads it without writing to it.
    const auto before = ReadFileText(sandbox.DatabasePath());
    const TChildResult run = RunWorker();
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_EQ(run.sOutput, "");
    // A clean launch creates no worker log at all; if one appears, its text is printed with the
    // failure.
    EXPECT_FALSE(fs::exists(sandbox.WorkerLogFile())) << ReadFileText(sandbox.WorkerLogFile());
    EXPECT_EQ(ReadFileText(sandbox.DatabasePath()), before);
}

TEST_F(WorkerProcessTest, OlderDatabaseHaltsWithoutChangingIt) {
    // Version 3 is one below the version 4 the worker requires.
    sandbox.CreateDatabase(3);
    sandbox.WriteEnvironmentFile();
    const auto before = ReadFileText(sandbox.DatabasePath());
    const TChildResult run = RunWorker();
    EXPECT_NE(run.iExitCode, 0);
    EXPECT_EQ(WorkerLog(),
              (std::vector<std::string>{
                  "Creating new log...", "Error: Database version mismatch, stopping tolvaneWorker.",
                  "Required Worker database version 4 is not equal to actual database version 3",
                  std::string("tolvaneWorker: ") + TOLVANE_VERSION + " Halted."}));
    EXPECT_EQ(ReadFileText(sandbox.DatabasePath()), before);
}

TEST_F(WorkerProcessTest, MissingDatabaseIsReportedAndNeverCreated) {
    sandbox.WriteEnvironmentFile();
    const TChildResult run = RunWorker();
    EXPECT_NE(run.iExitCode, 0);
    EXPECT_EQ(WorkerLog(), (std::vector<std::string>{
                               "Creating new log...", "Error: Database not found, stopping tolvaneWorker.",
                               "Required Worker database version 4 at " + sandbox.DatabasePath(),
                               std::string("tolvaneWorker: ") + TOLVANE_VERSION + " Halted."}));
    EXPECT_FALSE(fs::exists(sandbox.DatabasePath()));
}

// A database that cannot be read ends the launch; the reason is named on standard error and in the
// worker's log as well, where the jobs' trouble is looked for.
TEST_F(WorkerProcessTest, UnreadableDatabaseIsNamedInTheLogAndOnStandardError) {
    sandbox.WriteEnvironmentFile();
    // 4096 bytes of 'x' lack the SQLite header, so the first step of a statement fails with "file
    // is not a database".
    WriteFileText(sandbox.DatabasePath(), std::string(4096, 'x'));
    const TChildResult run = RunWorker();
    EXPECT_NE(run.iExitCode, 0);
    const std::string line = "EDatabaseError: SQLite step failed: file is not a database";
    EXPECT_TRUE(run.sOutput.starts_with(line + "\n")) << run.sOutput;
    EXPECT_EQ(WorkerLog().back(), "tolvaneWorker: the launch ends: " + line);
    EXPECT_EQ(ErrorOfWorker(), "tolvaneWorker: the launch ends: " + line + "\n");
}

TEST_F(WorkerProcessTest, NoArgumentsFindsNothingAndHalts) {
    // One ignored argument stands in place of the two folders. No tolvane.ini is found, and the
    // database path becomes "/brix.db" with no folder before it; the log then has six lines.
    const TChildResult run = RunWorker({"ignored"});
    EXPECT_NE(run.iExitCode, 0);
    const auto log = WorkerLog();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1], "tolvaneWorker: readEnvironmentSettings: no file found tolvane.ini");
    EXPECT_EQ(log[4], "Required Worker database version 4 at /brix.db");
}

// The launch that creates the log prints nothing: its output is the service's journal.
TEST_F(WorkerProcessTest, FirstRunBannerIsWrittenOnceAndTheTagRemoved) {
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    fs::create_directories(sandbox.SystemLogPath());
    WriteFileText(sandbox.SystemLogPath() + "firstRun.tag", "");
    const TChildResult first = RunWorker();
    ASSERT_EQ(first.iExitCode, 0);
    EXPECT_EQ(first.sOutput, "");
    // Each banner line is 77 characters: a bar, 75 characters and a bar. The title "| first Run
    // tolvaneWorker" is 25 characters, and with 51 spaces and the closing bar it reaches the same
    // 77.
    const std::string bar = "|" + std::string(75, ' ') + "|";
    const std::string dash = "|" + std::string(75, '-') + "|";
    const std::string title = "| first Run tolvaneWorker" + std::string(51, ' ') + "|";
    EXPECT_EQ(WorkerLog(), (std::vector<std::string>{"Creating new log...", bar, dash, title, dash, bar}));
    EXPECT_FALSE(fs::exists(sandbox.SystemLogPath() + "firstRun.tag"));
    // A second launch adds no line, so the banner is written only while the tag exists.
    ASSERT_EQ(RunWorker().iExitCode, 0);
    EXPECT_EQ(WorkerLog().size(), 6u);
}

// A line length in the worker's conditions file past the file, or past any memory, reads as no condition and
// costs nothing like the length it names: the worker starts and runs its cycles as with no file, whose
// conditions, none, it writes at its end.
TEST_F(WorkerProcessTest, DamagedConditionsFileReadsAsNoCondition) {
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    const TChildResult clean = RunWorker();
    ASSERT_EQ(clean.iExitCode, 0) << clean.sOutput;
    const std::string file = sandbox.SystemLogPath() + "tolvaneWorker.conditions";
    // The first length, 99,999,999 bytes, is about 95 MiB and lies past the file's end. The second
    // lies past any memory.
    for (const char* damaged : {"5 0 1 99999999\nkey", "5 0 1 999999999999999999\nkey"}) {
        SCOPED_TRACE(damaged);
        WriteFileText(file, damaged);
        const TChildResult run = RunWorker();
        EXPECT_EQ(run.iExitCode, 0) << run.sOutput.substr(0, 4096);
        EXPECT_EQ(run.sOutput, "");
        // At its end the worker writes its conditions, none, and the file is left empty.
        EXPECT_EQ(ReadFileText(file), "");
        // Far below the 95 MiB of the shorter length.
        EXPECT_LT(run.PeakResidentKiB(), clean.PeakResidentKiB() + 32 * 1024)
            << "clean " << clean.PeakResidentKiB();
    }
}

TEST_F(WorkerProcessTest, LogFolderThatCannotBeCreatedIsReportedOnStandardOutput) {
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    fs::create_directories(sandbox.SystemRoot() + "/Library");
    // A plain file at Library/Logs keeps the log folder from being created. The launch still exits
    // with 0 and names the folder on standard output.
    WriteFileText(sandbox.SystemRoot() + "/Library/Logs", "a file in the way");
    const TChildResult run = RunWorker();
    EXPECT_EQ(run.iExitCode, 0);
    EXPECT_NE(run.sOutput.find("Folder " + sandbox.SystemLogPath() + " does not exist."), std::string::npos)
        << run.sOutput;
}

TEST_F(WorkerProcessTest, DebugWordSendsTheLogToTheUserFolder) {
    // The older database makes this launch halt. The halt line still goes to Debugging.log in the
    // user's log folder, and the system's worker log is never created.
    sandbox.CreateDatabase(3);
    sandbox.WriteEnvironmentFile();
    RunWorker({"usrapppath=" + sandbox.UserAppSupportPath(), "DEBUG"});
    EXPECT_FALSE(fs::exists(sandbox.WorkerLogFile()));
    EXPECT_EQ(LogMessages(sandbox.UserLogPath() + "Debugging.log").back(),
              std::string("tolvaneWorker: ") + TOLVANE_VERSION + " Halted.");
}

} // namespace
