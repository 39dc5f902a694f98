#pragma once

#include "vmware/vmdkReader.h"
#include "vmware/vmsdReader.h"
#include "vmware/vmxReader.h"

#include <string>
#include <vector>

// The whole file set of a machine's bundle, gathered from its configuration.

using TfileSet = std::vector<std::string>;

struct TSnapState {
    // A snapshot state file's name.
    std::string vmsn;
    // Its memory file's name; empty when there is none.
    std::string vmem;
};

using TSnapStateList = std::vector<TSnapState>;

struct TSnapmetafileSet {
    // The snapshot descriptor's name; empty when the machine has none.
    std::string vmsd;
    TSnapStateList state;
    TSnapshotDescriptor descriptor;
};

struct TVirtualDisk {
    // As written in the .vmx.
    std::string fileName;
    TvmdkDiskDescriptor descriptor;
};

using Tvmdk = std::vector<TVirtualDisk>;

struct TVMBackupFileset {
    // Always four entries: the .vmx path, then the extended configuration file, the NVRAM file and the
    // saved running state as written in the .vmx, each possibly empty.
    TfileSet config;
    // The bundle folder with a trailing "/".
    std::string path;
    // The .vmx file name without its extension.
    std::string vmname;
    TSnapmetafileSet snapmeta;
    Tvmdk disk;
    // The names of the bundle's log files.
    TfileSet log;

    void Clear() { *this = TVMBackupFileset(); }
};

// The name without its extension; empty when it has none (no ".", a "/" after the last ".", or a name
// that begins with its only ".").
std::string RemoveFileExt(const std::string& name);

// The names of the entries of path that end in ".log".
TfileSet locateLogFiles(const std::string& path);
// The snapshot descriptor vmname.vmsd with the state files vmname*.vmsn and their .vmem files; empty
// when the descriptor does not exist.
TSnapmetafileSet locateSnapmeta(const std::string& path, const std::string& vmname);
// The descriptors of the present disks of the present adapters (CD drives and raw disks skipped).
Tvmdk readDisks(const std::string& path, const TDiskSystem& diskSystem);

namespace TVMConfig {

// An empty set when the machine's .vmx was not found.
TVMBackupFileset Read(const TvmxHardwareData& VM);

} // namespace TVMConfig
