// vmrun: the test bed's stand-in for VMware Fusion's command-line tool.
//
//   vmrun -T Fusion list | listSnapshots VMX | snapshot VMX NAME | deleteSnapshot VMX NAME
//         | checkToolsState VMX
//   vmrun fake start VMX | stop VMX | tools VMX WORD | fault KNOB on|off | guest-log VMX LINES PAUSE_MS |
//              delay MS | orphan-pid | list-as VMX LINE
//
// The knobs flood-once and halt-once spoil only the next host command: a flood of 256 MiB of output
// before its answer, or a stop (SIGSTOP) that only its caller can end; flood-second floods the one after.
// orphan-once makes the next host command leave a process of its own asleep for ten minutes with the
// command's output open, before anything else it does (orphan-pid prints its id); long-list adds 520,000
// lines to every list. list-as makes the list show LINE for the machine in place of its real path, as a
// host that lists a machine by a path relative to some folder would.
//
// The "fake" commands are for tests only. The state lives in $TOLVANE_FAKE_VMRUN_STATE when that is set,
// else in the folder "vmrun-state" beside this program.
#include "testbed/fakevmrun/FakeState.h"
#include "testbed/fakevmrun/GuestLogWriter.h"
#include "testbed/fakevmrun/Machine.h"
#include "testbed/fakevmrun/Snapshots.h"
#include "testbed/fakevmrun/TextFile.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace fakevmrun;

namespace {

constexpr int cFailed = 255;

std::string StateFolder(const char* sArgv0) {
    const char* env = std::getenv("TOLVANE_FAKE_VMRUN_STATE");
    if (env && *env)
        return env;
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        program = fs::absolute(sArgv0);
    return (program.parent_path() / "vmrun-state").string();
}

struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void RequireCount(const std::vector<std::string>& args, std::size_t nCount) {
    if (args.size() != nCount)
        throw TUsageError("wrong number of arguments for " + args[0]);
}

// The guest of every running machine writes to its log between two commands.
void LetGuestsWriteTheirLogs(const TFakeState& state) {
    for (const std::string& vmx : state.running)
        if (fs::exists(vmx))
            AppendText(TMachine(vmx).LogPath(), "guest is still writing its log\n");
}

constexpr std::size_t cFloodBytes = 256u << 20;

// Whether a one-shot knob is on; it is switched off before it acts.
bool FiresOnce(TFakeState& state, const char* sKnob) {
    if (!state.HasFault(sKnob))
        return false;
    state.faults.erase(sKnob);
    state.Save();
    return true;
}

// A helper that the command starts and forgets: it keeps the command's output and errors open, in the
// command's process group, long after the command has answered.
pid_t LeaveOrphan() {
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sleep(600);
        ::_exit(0);
    }
    return pid;
}

// Many more lines than any host has machines: a list this long fills most of what vmrun may write. Each is
// the shortest absolute path, which names a file that is no machine.
constexpr int cLongListLines = 520000;

void Flood() {
    const std::string line(1023, 'x');
    for (std::size_t written = 0; written < cFloodBytes && std::cout; written += line.size() + 1)
        std::cout << line << '\n';
}

// args: the command after "-T Fusion" and its arguments.
int RunHostCommand(TFakeState& state, const std::vector<std::string>& args) {
    // First, so that with a flood or a stop as well the process is there when the command is ended.
    if (FiresOnce(state, cFaultOrphanOnce)) {
        state.iOrphanPid = LeaveOrphan();
        state.Save();
    }
    const bool flood = FiresOnce(state, cFaultFloodOnce);
    if (FiresOnce(state, cFaultFloodSecond)) {
        state.faults.insert(cFaultFloodOnce);
        state.Save();
    }
    if (flood)
        Flood();
    if (FiresOnce(state, cFaultHaltOnce))
        std::raise(SIGSTOP);
    if (state.iAnswerDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(state.iAnswerDelayMs));
    if (state.HasFault(cFaultGuestWritesLog))
        LetGuestsWriteTheirLogs(state);
    if (state.HasFault(cFaultNoAnswer))
        return cFailed;
    const std::string& command = args[0];
    if (command == "list") {
        RequireCount(args, 1);
        std::cout << "Total running VMs: " << state.running.size() << "\n";
        for (const std::string& vmx : state.running)
            std::cout << state.ListLine(vmx) << "\n";
        if (state.HasFault(cFaultLongList))
            for (int i = 0; i < cLongListLines; ++i)
                std::cout << "/\n";
    } else if (command == "listSnapshots") {
        RequireCount(args, 2);
        const std::vector<std::string> names = SnapshotNames(TMachine(args[1]));
        std::cout << "Total snapshots: " << names.size() << "\n";
        for (const std::string& name : names)
            std::cout << name << "\n";
    } else if (command == "snapshot") {
        RequireCount(args, 3);
        if (state.HasFault(cFaultSnapshotNotTaken))
            throw std::runtime_error("The snapshot could not be taken");
        TakeSnapshot(TMachine(args[1]), args[2], state.IsRunning(args[1]));
    } else if (command == "deleteSnapshot") {
        RequireCount(args, 3);
        if (state.HasFault(cFaultSnapshotNotRemoved))
            throw std::runtime_error("The snapshot could not be removed");
        DeleteSnapshot(TMachine(args[1]), args[2]);
    } else if (command == "checkToolsState") {
        RequireCount(args, 2);
        TMachine(args[1]).RequireConfig();
        const auto tools = state.tools.find(MachineKey(args[1]));
        std::cout << (tools == state.tools.end() ? "unknown" : tools->second) << "\n";
    } else {
        throw TUsageError("unknown command " + command);
    }
    return 0;
}

// A whole number within the bounds, for the arguments of the control commands.
int BoundedNumber(const std::string& sText, int iMin, int iMax) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(sText, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != sText.size() || value < iMin || value > iMax)
        throw TUsageError("not a number from " + std::to_string(iMin) + " to " + std::to_string(iMax) + ": " +
                          sText);
    return value;
}

// args: the command after "fake" and its arguments.
int RunControlCommand(TFakeState& state, const std::vector<std::string>& args) {
    const std::string& command = args[0];
    if (command == "start") {
        RequireCount(args, 2);
        PowerOn(TMachine(args[1]));
        if (!state.IsRunning(args[1]))
            state.running.push_back(MachineKey(args[1]));
    } else if (command == "stop") {
        RequireCount(args, 2);
        PowerOff(TMachine(args[1]));
        std::erase(state.running, MachineKey(args[1]));
    } else if (command == "tools") {
        RequireCount(args, 3);
        state.tools[MachineKey(args[1])] = args[2];
    } else if (command == "list-as") {
        RequireCount(args, 3);
        if (args[2].find_first_of("\r\n") != std::string::npos)
            throw TUsageError("a line of the list holds no line break");
        state.listedAs[MachineKey(args[1])] = args[2];
    } else if (command == "delay") {
        RequireCount(args, 2);
        state.iAnswerDelayMs = BoundedNumber(args[1], 0, 60000);
    } else if (command == "orphan-pid") {
        RequireCount(args, 1);
        std::cout << state.iOrphanPid << "\n";
        return 0;
    } else if (command == "guest-log") {
        RequireCount(args, 4);
        const TMachine machine(args[1]);
        machine.RequireConfig();
        StartGuestLogWriter(machine.LogPath(), BoundedNumber(args[2], 1, 100000),
                            BoundedNumber(args[3], 0, 1000));
        return 0;
    } else if (command == "fault") {
        RequireCount(args, 3);
        const std::string knob = args[1];
        if (knob != cFaultSnapshotNotTaken && knob != cFaultSnapshotNotRemoved && knob != cFaultNoAnswer &&
            knob != cFaultGuestWritesLog && knob != cFaultFloodOnce && knob != cFaultHaltOnce &&
            knob != cFaultFloodSecond && knob != cFaultOrphanOnce && knob != cFaultLongList)
            throw TUsageError("unknown fault " + knob);
        if (args[2] == "on")
            state.faults.insert(knob);
        else if (args[2] == "off")
            state.faults.erase(knob);
        else
            throw TUsageError("a fault is switched on or off");
    } else {
        throw TUsageError("unknown command " + command);
    }
    state.Save();
    return 0;
}

int Run(const std::vector<std::string>& argv, const std::string& sStateFolder) {
    TFakeState state = TFakeState::Load(sStateFolder);
    if (argv.size() >= 3 && argv[0] == "-T" && IEquals(argv[1], "fusion"))
        return RunHostCommand(state, {argv.begin() + 2, argv.end()});
    if (argv.size() >= 2 && argv[0] == "fake")
        return RunControlCommand(state, {argv.begin() + 1, argv.end()});
    throw TUsageError("vmrun -T Fusion COMMAND ... or vmrun fake COMMAND ...");
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run({argv + 1, argv + argc}, StateFolder(argv[0]));
    } catch (const TUsageError& e) {
        std::cout << "Usage error: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cout << "Error: " << e.what() << "\n";
    }
    return cFailed;
}
