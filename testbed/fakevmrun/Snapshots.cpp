/*
 * Takes, removes and lists snapshots by editing a machine's .vmsd and .vmx through TKeyValueLines.
 * Each snapshot is a block of snapshotN. entries holding its uid, its parent's uid, its
 * saved-state file and the disks it froze. Taking one points every disk of the .vmx at a new
 * delta; removing one merges the deltas back and restores the recorded names. Each command loads
 * both files and saves the .vmsd before the .vmx.
 */
#include "testbed/fakevmrun/Snapshots.h"

#include "testbed/fakevmrun/Disks.h"
#include "testbed/fakevmrun/KeyValueLines.h"
#include "testbed/fakevmrun/TextFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fakevmrun {

namespace {

std::string Prefix(int iIndex) {
    // The closing dot keeps RemovePrefix of snapshot1. away from snapshot10. entries.
    return "snapshot" + std::to_string(iIndex) + ".";
}

// The numbers of the snapshot entries ("snapshot3.uid" gives 3).
std::set<int> SnapshotIndexes(const TKeyValueLines& vmsd) {
    std::set<int> indexes;
    for (const auto& entry : vmsd.Entries()) {
        const std::string key = Lower(entry.sKey);
        if (!key.starts_with("snapshot") || !key.ends_with(".uid"))
            continue;
        // 8 and 4 are the lengths of snapshot and .uid. snapshot3.uid gives 3, while
        // snapshot.lastUID and snapshot0.disk0.uid fail a test and are skipped.
        const std::string number = key.substr(8, key.size() - 8 - 4);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            indexes.insert(std::stoi(number));
    }
    return indexes;
}

int FindSnapshot(const TKeyValueLines& vmsd, const std::string& sName) {
    int found = -1;
    for (int index : SnapshotIndexes(vmsd)) {
        if (vmsd.Get(Prefix(index) + "displayName").value_or("") != sName)
            continue;
        // A name held by two snapshots is refused rather than matched to either.
        if (found >= 0)
            throw std::runtime_error("More than one snapshot is named " + sName);
        found = index;
    }
    if (found < 0)
        throw std::runtime_error("No snapshot is named " + sName);
    return found;
}

// The creation time as VMware Fusion stores it: microseconds since 1970 in two signed 32-bit halves.
void SetCreateTime(TKeyValueLines& vmsd, const std::string& sPrefix) {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Both halves are stored as signed 32-bit numbers, so a half above 0x7fffffff is written
    // negative.
    const auto micro = static_cast<uint64_t>(now);
    vmsd.Set(sPrefix + "createTimeHigh", static_cast<int32_t>(micro >> 32));
    vmsd.Set(sPrefix + "createTimeLow", static_cast<int32_t>(micro & 0xffffffffu));
}

} // namespace

void TakeSnapshot(const TMachine& machine, const std::string& sName, bool bRunning) {
    machine.RequireConfig();
    TKeyValueLines vmx = TKeyValueLines::Load(machine.sVmx);
    TKeyValueLines vmsd = TKeyValueLines::Load(machine.VmsdPath());
    const std::set<int> indexes = SnapshotIndexes(vmsd);
    int index = 0;
    // Takes the lowest free entry number: with snapshot0, 1 and 3 present, the new one is
    // snapshot2.
    while (indexes.contains(index))
        ++index;
    const std::string prefix = Prefix(index);
    // Uids only grow. Without a lastUID the first snapshot gets 1, and a removed snapshot's uid is
    // never given out again.
    const int uid = vmsd.GetInt("snapshot.lastUID") + 1;
    // The first snapshot has no parent; later ones hang under the current snapshot.
    const int parent = indexes.empty() ? 0 : vmsd.GetInt("snapshot.current");

    // The saved state holds the configuration as it stood when the snapshot was taken.
    const std::string stateName = machine.SnapshotStateName(uid);
    // This is written before the disks are switched below, so the state file records the names the
    // disks had at that moment.
    WriteText(machine.sFolder + "/" + stateName, vmx.Text());
    if (bRunning)
        WriteText(machine.sFolder + "/" + fs::path(stateName).replace_extension(".vmem").string(),
                  ReadText(machine.LiveMemoryPath()));

    if (!vmsd.Get(".encoding"))
        vmsd.Set(".encoding", "UTF-8");
    vmsd.Set("snapshot.lastUID", uid);
    vmsd.Set("snapshot.current", uid);
    vmsd.Set(prefix + "uid", uid);
    vmsd.Set(prefix + "filename", stateName);
    if (parent > 0)
        vmsd.Set(prefix + "parent", parent);
    vmsd.Set(prefix + "displayName", sName);
    vmsd.Set(prefix + "description", "");
    SetCreateTime(vmsd, prefix);
    const std::vector<TVmxDisk> disks = DisksOf(vmx);
    vmsd.Set(prefix + "numDisks", static_cast<long long>(disks.size()));
    for (std::size_t j = 0; j < disks.size(); ++j) {
        const std::string diskPrefix = prefix + "disk" + std::to_string(j) + ".";
        vmsd.Set(diskPrefix + "fileName", disks[j].sFileName);
        vmsd.Set(diskPrefix + "node", disks[j].sNode);
        // The .vmsd keeps the parent's name and node, and the .vmx gets the new delta.
        // DeleteSnapshot depends on this pair to merge back.
        vmx.Set(disks[j].sNode + ".fileName", CreateDeltaDisk(machine.sFolder, disks[j].sFileName));
    }
    vmsd.Set("snapshot.numSnapshots", static_cast<long long>(indexes.size() + 1));
    // The delta files are already written when the .vmsd is saved, and the .vmx is saved after it.
    vmsd.Save(machine.VmsdPath());
    vmx.Save(machine.sVmx);
}

void DeleteSnapshot(const TMachine& machine, const std::string& sName) {
    machine.RequireConfig();
    TKeyValueLines vmx = TKeyValueLines::Load(machine.sVmx);
    TKeyValueLines vmsd = TKeyValueLines::Load(machine.VmsdPath());
    const int index = FindSnapshot(vmsd, sName);
    const std::string prefix = Prefix(index);
    const int uid = vmsd.GetInt(prefix + "uid");
    const std::set<int> indexes = SnapshotIndexes(vmsd);
    bool hasChild = false;
    for (int other : indexes)
        hasChild = hasChild || vmsd.GetInt(Prefix(other) + "parent") == uid;
    // Only the current snapshot without children can go, so removal never has to rewire a child's
    // parent.
    if (vmsd.GetInt("snapshot.current") != uid || hasChild)
        throw std::runtime_error("Only the current snapshot can be removed here: " + sName);

    const int numDisks = vmsd.GetInt(prefix + "numDisks");
    for (int j = 0; j < numDisks; ++j) {
        const std::string diskPrefix = prefix + "disk" + std::to_string(j) + ".";
        const std::string node = vmsd.Get(diskPrefix + "node").value_or("");
        const std::string parentName = vmsd.Get(diskPrefix + "fileName").value_or("");
        const auto current = vmx.Get(node + ".fileName");
        // A disk whose record or .vmx entry is missing is left alone.
        if (node.empty() || parentName.empty() || !current)
            continue;
        // The .vmx's current file for the node is taken as the delta and merged into the name
        // recorded at snapshot time.
        MergeDeltaDisk(machine.sFolder, *current, parentName);
        vmx.Set(node + ".fileName", parentName);
    }
    const std::string stateName = vmsd.Get(prefix + "filename").value_or("");
    if (!stateName.empty()) {
        fs::remove(ResolveIn(machine.sFolder, stateName));
        fs::remove(ResolveIn(machine.sFolder, fs::path(stateName).replace_extension(".vmem").string()));
    }

    // The parent is read before RemovePrefix deletes it and then becomes current. Without a
    // parent, the current entry is removed.
    const int parent = vmsd.GetInt(prefix + "parent");
    vmsd.RemovePrefix(prefix);
    if (parent > 0)
        vmsd.Set("snapshot.current", parent);
    else
        vmsd.Remove("snapshot.current");
    // The indexes were read before the removal, so this is the old count minus one.
    vmsd.Set("snapshot.numSnapshots", static_cast<long long>(indexes.size() - 1));
    vmsd.Save(machine.VmsdPath());
    vmx.Save(machine.sVmx);
}

std::vector<std::string> SnapshotNames(const TMachine& machine) {
    machine.RequireConfig();
    const TKeyValueLines vmsd = TKeyValueLines::Load(machine.VmsdPath());
    std::vector<std::string> names;
    // Names come in ascending entry number, not uid order. An entry without a name gives an empty
    // string.
    for (int index : SnapshotIndexes(vmsd))
        names.push_back(vmsd.Get(Prefix(index) + "displayName").value_or(""));
    return names;
}

} // namespace fakevmrun
