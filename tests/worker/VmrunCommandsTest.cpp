/*
 * Stands a shell script in for vmrun and checks the vmrun wrappers against it. The script writes
 * each argument it gets on its own line to an arguments file, prints a canned answer from an
 * output file, writes an error line and exits with status 3. The tests set the answer, call a
 * wrapper, then compare its result, the recorded arguments and the log. When a path is refused or
 * vmrun cannot be run, the arguments file must stay absent, which shows that no process was
 * started.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "util/StringUtil.h"
#include "worker/vmrun/VmrunCommands.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A stand-in vmrun that records its arguments, one a line, and prints a canned output.
class VmrunCommandsTest : public ::testing::Test {
protected:
    // Declared before the paths below because members are initialized in declaration order, and
    // each path is built from state.temp.
    TCoreFixtureState state;
    const std::string sArgsFile = state.temp.File("args");
    const std::string sOutputFile = state.temp.File("output");
    // Holds spaces in both folder and file names, so comparing the recorded arguments line by line
    // shows the path reaches vmrun as one argument.
    const std::string sVmx = state.temp.File("Virtual Machines/Win 10.vmwarevm/Win 10.vmx");

    void SetUp() override {
        // The configuration file has to exist, because a path that names no file is refused before
        // vmrun is started.
        std::filesystem::create_directories(std::filesystem::path(sVmx).parent_path());
        WriteFileText(sVmx, "displayName = \"Win 10\"\n");
        sVmrunPath = state.temp.File("vmrun");
        // The nonzero exit status and the line on standard error let the tests show that only
        // standard output makes the answer. The redirect overwrites the arguments file at each
        // run.
        WriteScript(sVmrunPath, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + sArgsFile +
                                    "'\ncat '" + sOutputFile + "'\necho 'vmrun error text' >&2\nexit 3\n");
        Answer("");
    }
    void Answer(const std::string& sOutput) { WriteFileText(sOutputFile, sOutput); }
    std::vector<std::string> Args() const { return SplitLines(ReadFileText(sArgsFile)); }
    // Drops the log headers, so the tests compare the message text alone.
    std::vector<std::string> SysLog() const { return WithoutLogHeaders(::SysLog()); }
};

TEST_F(VmrunCommandsTest, EveryWrapperPassesItsArgumentsAndGivesTheStandardOutput) {
    const std::string snapshot = "Tolvane temporary snapshot";
    const struct {
        std::function<std::string()> run;
        std::vector<std::string> args;
    } cases[] = {
        {[] { return ListRunningVirtualMachines(); }, {"-T", "Fusion", "list"}},
        {[&] { return ListVirtualMachineSnapshots(sVmx); }, {"-T", "Fusion", "listSnapshots", sVmx}},
        {[&] {
             // Preset so the test sees that the wrapper replaces the string rather than appending
             // to it: the result must equal the answer exactly.
             std::string out = "left over";
             createVirtualMachineSnapshot(sVmx, out);
             return out;
         },
         {"-T", "Fusion", "snapshot", sVmx, snapshot}},
        {[&] {
             std::string out = "left over";
             deleteVirtualMachineSnapshot(sVmx, out);
             return out;
         },
         {"-T", "Fusion", "deleteSnapshot", sVmx, snapshot}},
    };
    for (const auto& c : cases) {
        // The answer names the command, as in "answer of snapshot\n" for the third case, so output
        // left from an earlier case cannot pass.
        Answer("answer of " + c.args[2] + "\n");
        // The exit status and the error output do not count.
        EXPECT_EQ(c.run(), "answer of " + c.args[2] + "\n");
        EXPECT_EQ(Args(), c.args);
    }
    // The answer left in place is "answer of deleteSnapshot\n", which is not the tools word, so
    // the check answers false while still recording its arguments.
    EXPECT_FALSE(hasVirtualMachineToolsInstalled(sVmx));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-T", "Fusion", "checkToolsState", sVmx}));
    EXPECT_EQ(SysLog(), std::vector<std::string>{});
}

TEST_F(VmrunCommandsTest, MissingVmrunLogsItsLineAndAnswersNothing) {
    const struct {
        std::function<bool()> run; // true when the answer is empty
        std::string line;
    } cases[] = {
        {[] { return ListRunningVirtualMachines().empty(); },
         " does not exist. Unable to list the virtual machines."},
        {[&] { return ListVirtualMachineSnapshots(sVmx).empty(); },
         " does not exist. Unable to list the snapshots."},
        {[&] {
             std::string out = "left over";
             createVirtualMachineSnapshot(sVmx, out);
             return out.empty();
         },
         " does not exist. Unable to create a snapshot."},
        {[&] {
             std::string out = "left over";
             deleteVirtualMachineSnapshot(sVmx, out);
             return out.empty();
         },
         " does not exist. Unable to delete the snapshot."},
        {[&] { return !hasVirtualMachineToolsInstalled(sVmx); },
         " does not exist. Unable to check vmware tools state."},
    };
    // A missing file, a folder in its place and an empty path (no vmrun found at all).
    for (const std::string& path : {state.temp.File("gone/vmrun"), state.temp.Path(), std::string()}) {
        // sVmrunPath is what each wrapper starts, so the fixture's script is never used in this
        // test.
        sVmrunPath = path;
        for (const auto& c : cases) {
            // Removed before each call so that its absence afterwards shows nothing was run.
            std::filesystem::remove(sArgsFile);
            EXPECT_TRUE(c.run()) << c.line;
            // With the empty path the line reads "File  does not exist..." with two spaces, since
            // each expected line starts with a space.
            EXPECT_EQ(SysLog().back(), "File " + path + c.line);
            EXPECT_FALSE(std::filesystem::exists(sArgsFile));
        }
    }
}

// A path that vmrun could read as an option or a command, or one that names no configuration file the user
// can read, never reaches vmrun: the command says why in the log and answers nothing.
TEST_F(VmrunCommandsTest, OnlyAConfigurationFileTheUserCanReadReachesVmrun) {
    // A path of the right form with nothing behind it, refused as gone.
    const std::string missing = state.temp.File("Gone.vmwarevm/Gone.vmx");
    const struct {
        std::function<bool(const std::string&)> run; // true when the answer is empty
        const char* command;
    } commands[] = {
        {[](const std::string& vmx) { return ListVirtualMachineSnapshots(vmx).empty(); }, "listSnapshots"},
        {[](const std::string& vmx) {
             std::string out = "left over";
             createVirtualMachineSnapshot(vmx, out);
             return out.empty();
         },
         "snapshot"},
        {[](const std::string& vmx) {
             std::string out = "left over";
             deleteVirtualMachineSnapshot(vmx, out);
             return out.empty();
         },
         "deleteSnapshot"},
        {[](const std::string& vmx) { return !hasVirtualMachineToolsInstalled(vmx); }, "checkToolsState"},
    };
    // If vmrun were ever run, the tools check would answer true from this word and its case would
    // fail.
    Answer("installed\n");
    // An argument vmrun could take as a command, one it could take as an option, and a missing
    // file.
    for (const std::string& vmx : {std::string("+call system('id')|qa!"), std::string("-T"), missing}) {
        for (const auto& c : commands) {
            std::filesystem::remove(sArgsFile);
            EXPECT_TRUE(c.run(vmx)) << c.command << " " << vmx;
            EXPECT_FALSE(std::filesystem::exists(sArgsFile)) << c.command << " " << vmx;
            const std::vector<std::string> log = SysLog();
            ASSERT_FALSE(log.empty()) << c.command << " " << vmx;
            // Only the start of the line is fixed; the reason that follows differs by path.
            EXPECT_TRUE(log.back().starts_with(std::string("vmrun ") + c.command +
                                               " not started. Refused: the configuration file \"" + vmx +
                                               "\" "))
                << log.back();
        }
    }
}

// A line names the machine when it names its configuration file, however vmrun spells the path; a path in
// another letter case is another file. A line that names a file that cannot be looked at, or that is no
// absolute path (a relative path, an error text), cannot be told from the machine and counts as naming it,
// with a log line saying so; only the count line, known by its form, names no machine.
TEST_F(VmrunCommandsTest, RunningMachineIsFoundByItsWholeLine) {
    const std::string folders = state.temp.File("Virtual Machines");
    // A linked folder: a line that spells the path through VMs must still name the machine.
    std::filesystem::create_directory_symlink(folders, state.temp.File("VMs"));
    // The same path in capitals, written as a file of its own, names another machine.
    const std::string shouting = state.temp.File("Virtual Machines/WIN 10.vmwarevm/WIN 10.vmx");
    std::filesystem::create_directories(std::filesystem::path(shouting).parent_path());
    WriteFileText(shouting, "displayName = \"WIN 10\"\n");
    // Real files whose names extend the machine's, so lines naming them are known to be other
    // files and count as not running.
    for (const std::string& beside : {sVmx + " (paused)", sVmx + "x"})
        WriteFileText(beside, "another file");
    const std::string gone = "/vms/Win 10.vmwarevm/Win 10.vmx";
    const std::string relative = "Virtual Machines/Win 10.vmwarevm/Win 10.vmx";
    const std::string error = "Error: vmrun was unable to start";
    // Leading and trailing blanks and carriage returns are trimmed before comparing. So the line
    // with a tab and a trailing \r matches, while the capitalized line with two trailing spaces
    // still does not. A count line is recognized in any letter case, but "Total running VMs: 1
    // machine" is not one, so it cannot be told from the machine.
    const struct {
        std::string output;
        bool running;
        std::string cannotTell; // the line that cannot be told from the machine, if any
    } cases[] = {
        {"Total running VMs: 1\n" + sVmx + "\n", true, ""},
        {"Total running VMs: 2\n" + shouting + "\n" + sVmx, true, ""},
        {"Total running VMs: 1\n" + state.temp.File("VMs/Win 10.vmwarevm/Win 10.vmx") + "\n", true, ""},
        {"Total running VMs: 1\n" + folders + "/Win 10.vmwarevm/../Win 10.vmwarevm/./Win 10.vmx\n", true, ""},
        {"Total running VMs: 1\n" + folders + "//Win 10.vmwarevm/Win 10.vmx\n", true, ""},
        {"Total running VMs: 1\n" + shouting + "  \n", false, ""},
        {"Total running VMs: 1\r\n" + sVmx + "\r\n", true, ""},
        {"Total running VMs: 1\n\t" + sVmx + " \r", true, ""},
        {"Total running VMs: 1\n" + sVmx + " (paused)\n", false, ""},
        {"Total running VMs: 1\n" + sVmx + "x\n", false, ""},
        {"Total running VMs: 1\n" + gone + "\n", true, gone},
        {"Total running VMs: 2\n" + shouting + "\n" + UpperCase(sVmx) + "\n", true, UpperCase(sVmx)},
        {"Total running VMs: 1\n" + relative + "\n", true, relative},
        {"Total running VMs: 2\n" + shouting + "\n./Win 10.vmx\n", true, "./Win 10.vmx"},
        {"Total running VMs: 0\n", false, ""},
        {"  TOTAL running vms:\t12 \r\n", false, ""},
        {"Total running VMs: 1 machine\n", true, "Total running VMs: 1 machine"},
        {"Total running VMs:\n", true, "Total running VMs:"},
        {error + "\n", true, error},
    };
    for (const auto& c : cases) {
        Answer(c.output);
        EXPECT_EQ(CheckVmIsRunning(sVmx), c.running) << c.output;
        const std::vector<std::string> log = SysLog();
        const std::string expected = "Check if VM is running " + sVmx + (c.running ? " True" : " False");
        EXPECT_EQ(log.back(), expected);
        const std::string doubt = "Cannot tell whether the running VM " + c.cannotTell + " is " + sVmx +
                                  ", so it counts as running.";
        // The doubt line stands just before the verdict exactly when the case names a line that
        // cannot be told apart.
        EXPECT_EQ(log.size() >= 2 && log[log.size() - 2] == doubt, !c.cannotTell.empty()) << c.output;
    }
}

// An empty answer writes only the verdict, with the path as passed in.
TEST_F(VmrunCommandsTest, EmptyListLogsOnlyTheAnswerWithThePathAsGiven) {
    Answer("");
    EXPECT_FALSE(CheckVmIsRunning(sVmx));
    EXPECT_EQ(SysLog(), std::vector<std::string>{"Check if VM is running " + sVmx + " False"});
}

TEST_F(VmrunCommandsTest, OutputIsLoggedBeforeTheAnswer) {
    Answer("Total running VMs: 1\n" + sVmx + "\n");
    EXPECT_TRUE(CheckVmIsRunning(sVmx));
    // Each output line is logged on its own, in order, before the verdict.
    EXPECT_EQ(SysLog(), (std::vector<std::string>{"Total running VMs: 1", sVmx,
                                                  "Check if VM is running " + sVmx + " True"}));
}

// A blank path is no machine that an empty line could name; it cannot be told from a machine listed.
TEST_F(VmrunCommandsTest, BlankPathNeverMatchesAnEmptyLine) {
    // Empty lines, blank lines and a count of zero never match a blank path.
    Answer("Total running VMs: 0\n\n \n");
    EXPECT_FALSE(CheckVmIsRunning(""));
    EXPECT_FALSE(CheckVmIsRunning("  "));
    Answer("Total running VMs: 1\n\n" + sVmx + "\n \n");
    // With a real machine listed, a blank path cannot be told from it, so it counts as running.
    EXPECT_TRUE(CheckVmIsRunning(""));
}

// The snapshot name is the one the snapshot commands pass in the first test. A line matches when
// it equals that name after trimming, in any letter case; a longer name or one with a prefix does
// not.
TEST_F(VmrunCommandsTest, TemporarySnapshotIsFoundByItsWholeLine) {
    const struct {
        std::string output;
        bool present;
    } cases[] = {
        {"Total snapshots: 1\nTolvane temporary snapshot\n", true},
        {"Total snapshots: 2\nBefore update\r\nTOLVANE TEMPORARY SNAPSHOT  \r\n", true},
        {"Total snapshots: 1\nTolvane temporary snapshot 2\n", false},
        {"Total snapshots: 1\nOld Tolvane temporary snapshot\n", false},
        {"Total snapshots: 0\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Answer(c.output);
        EXPECT_EQ(CheckVmHasBackupSnapshot(sVmx), c.present) << c.output;
        EXPECT_EQ(Args(), (std::vector<std::string>{"-T", "Fusion", "listSnapshots", sVmx}));
        EXPECT_EQ(SysLog().back(),
                  std::string("VM backup snapshot status ") + (c.present ? "True" : "False"));
    }
}

// The answer passes only as the single word installed, trimmed and in any letter case; a second
// line spoils it.
TEST_F(VmrunCommandsTest, ToolsCountAsInstalledOnlyForThatExactWord) {
    const struct {
        std::string output;
        bool installed;
    } cases[] = {
        {"installed\n", true}, {" Installed \r\n", true}, {"INSTALLED", true}, {"not installed\n", false},
        {"running\n", false},  {"unknown\n", false},      {"", false},         {"installed\nextra\n", false},
    };
    for (const auto& c : cases) {
        Answer(c.output);
        EXPECT_EQ(hasVirtualMachineToolsInstalled(sVmx), c.installed) << c.output;
    }
}

// A count line is "Total running VMs:" in any letter case, then optional blanks, a nonnegative
// number and nothing else. Leading blanks are allowed and further lines may follow. A missing or
// negative number, trailing words, altered wording or no count line at all is refused.
TEST(VmrunAnswerTest, OnlyAListWithItsCountLineIsAnAnswer) {
    const struct {
        std::string output;
        bool answered;
    } cases[] = {
        {"Total running VMs: 0\n", true},
        {"Total running VMs: 1\r\n/vms/a.vmx\r\n", true},
        {"  total RUNNING vms: 3", true},
        {"Total running VMs:7\n", true},
        {"Total running VMs:\n", false},
        {"Total running VMs: -1\n", false},
        {"Total running VMs: 1 machine\n", false},
        {"Total running VMs ahead: 1\n", false},
        {"", false},
        {"\n", false},
        {"Error: Cannot connect to the host\n", false},
        {"/vms/a.vmx\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRunningListAnswer(c.output), c.answered) << c.output;
}

} // namespace
