#pragma once

#include "testbed/ChildProcess.h"

#include <map>
#include <string>
#include <vector>

// What a test can make go wrong in the fake VMware Fusion.
enum class TFakeFault {
    ffSnapshotNotTaken,   // "snapshot" changes nothing
    ffSnapshotNotRemoved, // "deleteSnapshot" changes nothing
    ffNoAnswer,           // every vmrun command ends without output
    ffGuestWritesLog,     // each vmrun command adds a line to the log of every running machine
    ffFloodOnce,          // the next vmrun command writes 256 MiB before it answers
    ffHaltOnce,           // the next vmrun command stops itself (SIGSTOP) before it answers
    ffFloodSecond,        // the vmrun command after the next one writes 256 MiB before it answers
    ffOrphanOnce,         // the next vmrun command leaves a process asleep with its output open
    ffLongList,           // every list of the running machines ends with 520,000 more lines
};

// Drives the fake vmrun of the test bed through its control commands ("vmrun fake ..."); the fake alone
// reads and writes its state, so this class knows nothing of its format.
class TFakeVmware {
public:
    // An empty state folder means the fake's own, beside its program: the one a program that is not told
    // otherwise (the worker in a sandbox) uses too.
    explicit TFakeVmware(std::string sVmrunPath, std::string sStateFolder = "");

    const std::string& VmrunPath() const { return m_vmrun; }
    // The environment under which a started program's vmrun sees this state (give it to RunChild).
    std::map<std::string, std::string> Environment() const;
    // Runs vmrun with these arguments, e.g. {"-T", "Fusion", "list"}.
    TChildResult Vmrun(const std::vector<std::string>& args) const;

    // Control commands; each throws when the fake refuses it.
    void Start(const std::string& sVmx) const;
    void Stop(const std::string& sVmx) const;
    void SetToolsState(const std::string& sVmx, const std::string& sState) const;
    // The list of running machines shows sLine for the machine in place of its real path (a relative one).
    void ListAs(const std::string& sVmx, const std::string& sLine) const;
    void SetFault(TFakeFault fault, bool bOn = true) const;
    // Every later vmrun command waits this long before it answers (0: at once).
    void SetAnswerDelay(int iMilliseconds) const;
    // The guest goes on appending iLines long lines to the machine's log, one every iPauseMs, in a process
    // of its own that ends by itself (or when the log is gone); returns at once.
    void StartGuestLogWriter(const std::string& sVmx, int iLines, int iPauseMs) const;
    // The process the fault ffOrphanOnce left running last (0: none yet).
    int OrphanPid() const;
    // As a backup that ended before it removed its snapshot leaves the machine.
    void LeaveTemporarySnapshot(const std::string& sVmx) const;

private:
    TChildResult Control(const std::vector<std::string>& args) const;
    std::string m_vmrun;
    std::string m_state;
};
