/*
 * Derives a machine's file paths from its .vmx, and puts the files of a running machine in place
 * or takes them away. PowerOn adds lock folders, a live memory file and a log line; PowerOff
 * removes them.
 */
#include "testbed/fakevmrun/Machine.h"

#include "testbed/fakevmrun/TextFile.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fakevmrun {

namespace {

// The memory file repeats one line until it reaches at least this many bytes.
constexpr std::size_t cLiveMemorySize = 4096;

// A lock folder holds one lock file, so that it cannot be removed as an empty folder.
void CreateLock(const std::string& sPath) {
    fs::create_directories(sPath + ".lck");
    WriteText(sPath + ".lck/M00001.lck", "locked by the running machine\n");
}

} // namespace

TMachine::TMachine(const std::string& sVmxPath) : sVmx(sVmxPath), sFolder(FolderOf(sVmxPath)) {
    const std::string name = NameOf(sVmxPath);
    const auto dot = name.rfind('.');
    // Win.vmx gives Win. Only the last dot splits, and a name without a dot is its own stem.
    sStem = dot == std::string::npos ? name : name.substr(0, dot);
    // A bare file name is taken to live in the current folder.
    if (sFolder.empty())
        sFolder = ".";
}

void TMachine::RequireConfig() const {
    if (!fs::is_regular_file(sVmx))
        throw std::runtime_error("The virtual machine cannot be found: " + sVmx);
}

void PowerOn(const TMachine& machine) {
    machine.RequireConfig();
    CreateLock(machine.sVmx);
    // An existing memory file is kept, so powering on twice does not rewrite it.
    if (!fs::exists(machine.LiveMemoryPath())) {
        std::string memory;
        while (memory.size() < cLiveMemorySize)
            memory += "memory of " + machine.sStem + "\n";
        WriteText(machine.LiveMemoryPath(), memory);
    }
    CreateLock(machine.LiveMemoryPath());
    AppendText(machine.LogPath(), "Powering on " + machine.sStem + "\n");
}

void PowerOff(const TMachine& machine) {
    fs::remove_all(machine.sVmx + ".lck");
    fs::remove_all(machine.LiveMemoryPath() + ".lck");
    fs::remove(machine.LiveMemoryPath());
    // PowerOff makes no config check: locks and memory go even when the .vmx is gone, but the log
    // line is added only while it exists.
    if (fs::exists(machine.sVmx))
        AppendText(machine.LogPath(), "Powering off " + machine.sStem + "\n");
}

} // namespace fakevmrun
