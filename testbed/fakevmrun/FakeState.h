#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fakevmrun {

// What VMware Fusion would know about its machines and what a test wants to go wrong, kept in the file
// "state" of the state folder, one item a line:
//   running <vmx path, as MachineKey gives it>
//   tools <state word> <vmx path, as MachineKey gives it>
//   listed <vmx path, as MachineKey gives it><tab><the line the list shows for it>
//   delay <milliseconds before each answer>
//   fault <knob>
//   orphan <process id>
class TFakeState {
public:
    static TFakeState Load(const std::string& sFolder);
    void Save() const;

    std::vector<std::string> running; // in the order the machines were started
    std::map<std::string, std::string> tools;
    // The line that the list of running machines shows for a machine in place of its real path.
    std::map<std::string, std::string> listedAs;
    std::set<std::string> faults;
    int iAnswerDelayMs = 0; // a host that answers slowly
    int iOrphanPid = 0;     // the process the knob orphan-once left running last

    // Whether the machine at that path runs, however the path is spelled.
    bool IsRunning(const std::string& sVmx) const;
    bool HasFault(const std::string& sKnob) const { return faults.contains(sKnob); }
    // The line that the list of running machines shows for the machine with that key.
    std::string ListLine(const std::string& sKey) const;

private:
    std::string m_folder;
};

// A machine as VMware Fusion knows it: by the real path of its configuration file, with every link on the way
// resolved and no "." or ".." steps, whatever spelling a command gave. The list of running machines shows it.
std::string MachineKey(const std::string& sVmx);

// The fault knobs.
inline constexpr const char* cFaultSnapshotNotTaken = "snapshot-not-taken";
inline constexpr const char* cFaultSnapshotNotRemoved = "snapshot-not-removed";
inline constexpr const char* cFaultNoAnswer = "no-answer";
inline constexpr const char* cFaultGuestWritesLog = "guest-writes-log";
// These two act on the next host command only and then switch themselves off.
inline constexpr const char* cFaultFloodOnce = "flood-once"; // writes hundreds of MiB, then answers
inline constexpr const char* cFaultHaltOnce = "halt-once";   // stops itself (SIGSTOP) before it answers
// Answers the next host command in full and switches flood-once on for the one after it.
inline constexpr const char* cFaultFloodSecond = "flood-second";
// The next host command leaves a process of its own running, asleep with the command's output open.
inline constexpr const char* cFaultOrphanOnce = "orphan-once";
// Every list of the running machines ends with hundreds of thousands of lines "/".
inline constexpr const char* cFaultLongList = "long-list";

} // namespace fakevmrun
