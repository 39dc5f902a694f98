#pragma once

#include "testbed/fakevmrun/KeyValueLines.h"

#include <string>
#include <vector>

namespace fakevmrun {

// A virtual disk of a .vmx: its device node ("scsi0:0") and its file as written there.
struct TVmxDisk {
    std::string sNode;
    std::string sFileName;
};

// The present devices whose file is a .vmdk, in the order of the .vmx.
std::vector<TVmxDisk> DisksOf(const TKeyValueLines& vmx);

// Writes a delta disk (a text descriptor naming its parent and one sparse extent) beside the parent disk,
// as a snapshot does; returns its name written the way the parent's was.
std::string CreateDeltaDisk(const std::string& sVmFolder, const std::string& sParentName);

// Writes what the guest wrote to the delta disk into its parent's last extent and removes the delta's
// files, as the consolidation after a snapshot's removal does.
void MergeDeltaDisk(const std::string& sVmFolder, const std::string& sDeltaName,
                    const std::string& sParentName);

// The size of the header at the start of a sparse extent; the bytes after it are the guest's data.
constexpr std::size_t cSparseHeaderSize = 512;

} // namespace fakevmrun
