/*
 * Drives a fake vmrun program by running it as a child process, with its state folder passed
 * through an environment variable. Every control method builds a fixed argument list and goes
 * through Control. Control throws with the program's output when the program ends with anything
 * but 0. Vmrun alone returns the result unchecked, and OrphanPid reads a number from the output of
 * a control command.
 */
#include "testbed/FakeVmware.h"

#include <cstdlib>
#include <stdexcept>

TFakeVmware::TFakeVmware(std::string sVmrunPath, std::string sStateFolder)
    : m_vmrun(std::move(sVmrunPath)), m_state(std::move(sStateFolder)) {}

std::map<std::string, std::string> TFakeVmware::Environment() const {
    // Set even when empty, so that a value in the test's own environment never leaks into the fake.
    return {{"TOLVANE_FAKE_VMRUN_STATE", m_state}};
}

TChildResult TFakeVmware::Vmrun(const std::vector<std::string>& args) const {
    // No timeout is given, so RunChild waits for the fake to end however long it takes.
    return RunChild(m_vmrun, args, Environment());
}

TChildResult TFakeVmware::Control(const std::vector<std::string>& args) const {
    TChildResult result = Vmrun(args);
    // Any exit other than 0, including the -1 of an ending by a signal, counts as a refusal.
    if (result.iExitCode != 0)
        throw std::runtime_error("fake vmrun refused: " + result.sOutput);
    return result;
}

void TFakeVmware::Start(const std::string& sVmx) const {
    Control({"fake", "start", sVmx});
}

void TFakeVmware::Stop(const std::string& sVmx) const {
    Control({"fake", "stop", sVmx});
}

void TFakeVmware::SetToolsState(const std::string& sVmx, const std::string& sState) const {
    Control({"fake", "tools", sVmx, sState});
}

void TFakeVmware::ListAs(const std::string& sVmx, const std::string& sLine) const {
    Control({"fake", "list-as", sVmx, sLine});
}

void TFakeVmware::SetFault(TFakeFault fault, bool bOn) const {
    // The fake's knob names, in the order of TFakeFault.
    static const char* const knobs[] = {"snapshot-not-taken", "snapshot-not-removed", "no-answer",
                                        "guest-writes-log",   "flood-once",           "halt-once",
                                        "flood-second",       "orphan-once",          "long-list"};
    // The enum's value is used directly as an index, so knobs needs one name for each TFakeFault:
    // nine names for nine enumerators.
    Control({"fake", "fault", knobs[static_cast<int>(fault)], bOn ? "on" : "off"});
}

void TFakeVmware::StartGuestLogWriter(const std::string& sVmx, int iLines, int iPauseMs) const {
    Control({"fake", "guest-log", sVmx, std::to_string(iLines), std::to_string(iPauseMs)});
}

void TFakeVmware::LeaveTemporarySnapshot(const std::string& sVmx) const {
    // This is not a fake command but an ordinary vmrun snapshot call, using the temporary
    // snapshot's name, which the fake carries out.
    Control({"-T", "Fusion", "snapshot", sVmx, "Tolvane temporary snapshot"});
}

int TFakeVmware::OrphanPid() const {
    // atoi gives 0 when the output does not start with a number.
    return std::atoi(Control({"fake", "orphan-pid"}).sOutput.c_str());
}

void TFakeVmware::SetAnswerDelay(int iMilliseconds) const {
    Control({"fake", "delay", std::to_string(iMilliseconds)});
}
