#pragma once

#include "testbed/fakevmrun/Machine.h"

#include <string>
#include <vector>

namespace fakevmrun {

// Takes a snapshot the way VMware Fusion changes a bundle: a delta disk for every disk with the .vmx
// repointed to it, the saved state (.vmsn) and, for a running machine, the saved memory (.vmem), and a new
// entry in the .vmsd that becomes the current snapshot.
void TakeSnapshot(const TMachine& machine, const std::string& sName, bool bRunning);

// Removes the current snapshot of that name: its delta disks are merged back into their parents, the
// .vmx points at the parents again, its state files and its .vmsd entry are removed. Throws when no or
// more than one snapshot has the name, or when it is not the current one (which the stand-in does not do).
void DeleteSnapshot(const TMachine& machine, const std::string& sName);

// The display names of the snapshots, in the order of the .vmsd.
std::vector<std::string> SnapshotNames(const TMachine& machine);

} // namespace fakevmrun
