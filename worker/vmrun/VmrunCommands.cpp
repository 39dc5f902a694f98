#include "worker/vmrun/VmrunCommands.h"

#include "log/AnswerLog.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "types/SnapshotName.h"
#include "util/FileSystem.h"
#include "util/SameFile.h"
#include "util/StringUtil.h"
#include "worker/vmrun/VmxArgument.h"

#include <string_view>

namespace {

constexpr std::string_view cRunningListCountLine = "total running vms:";

// Runs vmrun with the Fusion host type and the command's arguments; sMissing completes the log line when
// the program is not there. Like every program of a job, it runs as the user the worker acts for.
std::string RunVmrun(const TScriptArguments& command, const char* sMissing,
                     TTool tool = TTool::tlVmrunQuery) {
    if (!FileExists(sVmrunPath)) {
        WriteSysLogLine("File " + sVmrunPath + sMissing);
        return {};
    }
    TScriptArguments args{"-T", "Fusion"};
    args.insert(args.end(), command.begin(), command.end());
    std::string output;
    TShell::RunScript(sVmrunPath, args, output, ToolLimits(tool));
    return output;
}

// A command about one machine: vmrun is given only a configuration file that the user can read.
std::string RunVmrunFor(const std::string& sVmx, const TScriptArguments& command, const char* sMissing,
                        TTool tool = TTool::tlVmrunQuery) {
    if (const std::string refusal = VmxArgumentRefusal(sVmx); !refusal.empty()) {
        WriteSysLogLine("vmrun " + command.front() + " not started. " + refusal);
        return {};
    }
    return RunVmrun(command, sMissing, tool);
}

// Whether a line of the output, trimmed, passes the test. An empty line never does, so an empty path
// cannot pass for a running machine.
template <typename TTest> bool AnyLine(const std::string& sOutput, TTest test) {
    for (const std::string& piece : SplitString(sOutput, '\n')) {
        const std::string line = Trim(piece);
        if (!line.empty() && test(line))
            return true;
    }
    return false;
}

// Whether a line of the output, lower-cased, is exactly sWanted (already lower-cased).
bool HasLine(const std::string& sOutput, const std::string& sWanted) {
    return AnyLine(sOutput, [&](const std::string& line) { return LowerCase(line) == sWanted; });
}

// Whether a trimmed line is the list's count line: "Total running VMs:" (letter case aside) and a decimal
// number. Known by its whole form, so that no other line, a machine's relative path included, passes for it.
bool IsRunningListCountLine(std::string_view line) {
    const size_t prefix = cRunningListCountLine.size();
    unsigned long long count = 0;
    return SameText(line.substr(0, prefix), cRunningListCountLine) &&
           TryStrToUInt64(TrimView(line.substr(prefix)), count);
}

// Whether a line of the list may name the machine's configuration file, however either path is spelled.
// A line that cannot be told from it (a path that cannot be looked at, or that is not absolute) counts as
// naming it, with a log line saying so: a machine is copied without its snapshot only when no running one
// can be it.
bool ListsMachine(const std::string& sOutput, const std::string& sVmx) {
    return AnyLine(sOutput, [&](const std::string& line) {
        if (IsRunningListCountLine(line))
            return false;
        const TSameFile same = IsSameFile(line, sVmx);
        if (same == TSameFile::sfCannotTell)
            WriteSysLogLine("Cannot tell whether the running VM " + line + " is " + sVmx +
                            ", so it counts as running.");
        return same != TSameFile::sfDifferent;
    });
}

// vmrun's answer in the system log, a log line for each of its lines up to the bound of the answer log, so
// that no line of the answer joins another and a runaway answer cannot push the rest of the log out.
void LogAnswer(const std::string& sOutput) {
    WriteSysLogAnswer(sOutput);
}

const char* BoolText(bool b) {
    return b ? "True" : "False";
}

} // namespace

std::string ListRunningVirtualMachines() {
    return RunVmrun({"list"}, " does not exist. Unable to list the virtual machines.");
}

std::string ListVirtualMachineSnapshots(const std::string& sVmx) {
    return RunVmrunFor(sVmx, {"listSnapshots", sVmx}, " does not exist. Unable to list the snapshots.");
}

void createVirtualMachineSnapshot(const std::string& sVmx, std::string& sOutput) {
    sOutput = RunVmrunFor(sVmx, {"snapshot", sVmx, cTemporarySnapshotName},
                          " does not exist. Unable to create a snapshot.", TTool::tlVmrunSnapshot);
}

void deleteVirtualMachineSnapshot(const std::string& sVmx, std::string& sOutput) {
    sOutput = RunVmrunFor(sVmx, {"deleteSnapshot", sVmx, cTemporarySnapshotName},
                          " does not exist. Unable to delete the snapshot.", TTool::tlVmrunDeleteSnapshot);
}

bool hasVirtualMachineToolsInstalled(const std::string& sVmx) {
    const std::string output =
        RunVmrunFor(sVmx, {"checkToolsState", sVmx}, " does not exist. Unable to check vmware tools state.");
    return LowerCase(Trim(output)) == "installed";
}

bool CheckVmIsRunning(const std::string& sVmx) {
    const std::string output = ListRunningVirtualMachines();
    bool running = false;
    if (!output.empty()) {
        LogAnswer(output);
        running = ListsMachine(output, sVmx);
    }
    WriteSysLogLine("Check if VM is running " + sVmx + " " + BoolText(running));
    return running;
}

bool CheckVmHasBackupSnapshot(const std::string& sVmx) {
    const std::string output = ListVirtualMachineSnapshots(sVmx);
    bool present = false;
    if (!output.empty()) {
        LogAnswer(output);
        present = HasLine(output, LowerCase(cTemporarySnapshotName));
    }
    WriteSysLogLine(std::string("VM backup snapshot status ") + BoolText(present));
    return present;
}

bool IsRunningListAnswer(const std::string& sOutput) {
    return AnyLine(sOutput, IsRunningListCountLine);
}
