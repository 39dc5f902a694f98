/*
 * Rebuilds a TFakeState from the lines of its folder's state file on Load, and writes every item
 * back in a fixed order on Save. Machines are kept under MachineKey spellings, so lookups by any
 * spelling of a path meet the same entry.
 */
#include "testbed/fakevmrun/FakeState.h"

#include <cstdlib>

#include "testbed/fakevmrun/TextFile.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fakevmrun {

TFakeState TFakeState::Load(const std::string& sFolder) {
    TFakeState state;
    state.m_folder = sFolder;
    std::istringstream in(ReadText(sFolder + "/state"));
    std::string line;
    while (std::getline(in, line)) {
        // Each line splits at its first blank into a word and the rest. Lines without a blank and
        // unknown words are skipped, and atoi turns a non-number into 0.
        const auto blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string word = line.substr(0, blank);
        const std::string rest = line.substr(blank + 1);
        if (word == "running")
            state.running.push_back(rest);
        else if (word == "fault")
            state.faults.insert(rest);
        else if (word == "delay")
            state.iAnswerDelayMs = std::atoi(rest.c_str());
        else if (word == "orphan")
            state.iOrphanPid = std::atoi(rest.c_str());
        else if (word == "listed" && rest.find('\t') != std::string::npos)
            state.listedAs[rest.substr(0, rest.find('\t'))] = rest.substr(rest.find('\t') + 1);
        else if (word == "tools" && rest.find(' ') != std::string::npos)
            state.tools[rest.substr(rest.find(' ') + 1)] = rest.substr(0, rest.find(' '));
    }
    return state;
}

void TFakeState::Save() const {
    std::string text;
    for (const std::string& vmx : running)
        text += "running " + vmx + "\n";
    for (const auto& [vmx, word] : tools)
        text += "tools " + word + " " + vmx + "\n";
    for (const auto& [vmx, line] : listedAs)
        text += "listed " + vmx + "\t" + line + "\n";
    for (const std::string& knob : faults)
        text += "fault " + knob + "\n";
    // Zero is never written, so a missing line and a zero both load as off.
    if (iAnswerDelayMs > 0)
        text += "delay " + std::to_string(iAnswerDelayMs) + "\n";
    if (iOrphanPid > 0)
        text += "orphan " + std::to_string(iOrphanPid) + "\n";
    // Creating the folder first lets Save work on a fresh state folder.
    std::filesystem::create_directories(m_folder);
    WriteText(m_folder + "/state", text);
}

bool TFakeState::IsRunning(const std::string& sVmx) const {
    // Stored entries must already be MachineKey spellings; only the argument is normalized here.
    return std::find(running.begin(), running.end(), MachineKey(sVmx)) != running.end();
}

std::string TFakeState::ListLine(const std::string& sKey) const {
    const auto listed = listedAs.find(sKey);
    return listed == listedAs.end() ? sKey : listed->second;
}

std::string MachineKey(const std::string& sVmx) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(sVmx, ec);
    // On error the path is used as given.
    return ec ? sVmx : real.string();
}

} // namespace fakevmrun
