#pragma once

#include "testbed/SampleFormats.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A sample virtual machine built in code and written as a bundle folder: the .vmx, disk descriptors with
// extent files holding data, snapshots with their .vmsd, .vmsn and .vmem files, NVRAM, extended
// configuration and logs. Tests, the fake vmrun and the demo use it; no binary fixture is kept.

enum TSampleDiskKind {
    // One sparse file with the descriptor embedded.
    sdkMonolithicSparse,
    // A text descriptor with sparse extents "-s001.vmdk", ...
    sdkSplitSparse,
    // A text descriptor with one flat extent "-flat.vmdk".
    sdkMonolithicFlat,
    // A text descriptor with flat extents "-f001.vmdk", ...
    sdkSplitFlat
};

struct TSampleDisk {
    // The adapter and the device number, as "scsi0:0".
    std::string node = "scsi0:0";
    // The descriptor's file name.
    std::string fileName = "Virtual Disk.vmdk";
    TSampleDiskKind kind = sdkSplitSparse;
    // For the split kinds.
    int extentCount = 2;
    // Data bytes in each extent file (whole sectors for the flat kinds).
    size_t dataBytes = 16384;
};

// A device that is no virtual disk of the bundle: a CD drive or a raw disk.
struct TSampleDevice {
    std::string node;
    // As written in the .vmx: "cdrom-image", "atapi-cdrom", "rawDisk", ...
    std::string deviceType;
    // A relative name is written into the bundle (a raw disk's descriptor, a CD image); an absolute one
    // is only named.
    std::string fileName;
    bool present = true;
    bool startConnected = true;
};

class TSampleMachine {
public:
    explicit TSampleMachine(std::string sName = "Sample Machine");

    // The display name and the base name of the bundle and its files.
    std::string name;
    std::string guestOS = "windows9-64";
    int memSize = 2048;
    int numvcpus = 2;
    std::string uuidBios = "56 4d 0a 1b 2c 3d 4e 5f-60 71 82 93 a4 b5 c6 d7";
    std::string annotation;
    std::string scsiVirtualDev = "lsisas1068";
    // Writes only the name and the key safe, as an encrypted machine's .vmx shows them.
    bool encrypted = false;
    bool cleanShutdown = true;
    // Writes checkpoint.vmState and the saved state file.
    bool suspended = false;
    // Writes an empty .vmsd although there is no snapshot, as the product often does.
    bool emptyVmsd = false;
    // vmware.log, vmware-0.log, ...
    int logFiles = 2;
    std::vector<TSampleDisk> disks;
    std::vector<TSampleDevice> devices;
    // Appended to the .vmx as they are.
    TSampleKeys extraVmx;
    // Further files of the bundle: name and contents.
    std::vector<std::pair<std::string, std::string>> extraFiles;

    // Takes a snapshot: the disks' current files are recorded in it and a delta disk of each becomes
    // current. With memory, a .vmem is written beside the .vmsn.
    void TakeSnapshot(const std::string& sDisplayName, bool bWithMemory = false);
    size_t SnapshotCount() const { return m_snapshots.size(); }

    std::string BundleName() const { return name + ".vmwarevm"; }
    std::string VmxName() const { return name + ".vmx"; }
    // The file the disk's node names: its descriptor, or the newest delta disk after snapshots.
    std::string CurrentDiskFile(size_t iDisk) const;
    std::string VmxText() const;
    TSampleSnapshotTable SnapshotTable() const;
    // Every file of the bundle with its contents, in the order they are written.
    std::vector<std::pair<std::string, std::string>> Files() const;
    // The names of Files(), sorted.
    std::vector<std::string> FileNames() const;
    // Writes the bundle folder below sParent (created as needed) and returns the .vmx path.
    std::string Write(const std::string& sParent) const;

private:
    struct TSnapshotStep {
        std::string displayName;
        bool withMemory = false;
    };
    std::string DiskFileAtLevel(size_t iDisk, size_t level) const;
    void AddDiskFiles(const TSampleDisk& disk, std::vector<std::pair<std::string, std::string>>& files) const;
    void AddDeltaFiles(size_t iDisk, std::vector<std::pair<std::string, std::string>>& files) const;
    void AddSnapshotFiles(std::vector<std::pair<std::string, std::string>>& files) const;
    void AddDeviceFiles(std::vector<std::pair<std::string, std::string>>& files) const;
    std::vector<TSnapshotStep> m_snapshots;
};

// A realistic machine: a split sparse disk on scsi0:0, a CD image on sata0:1 that does not connect at
// start, NVRAM, extended configuration and two logs.
TSampleMachine StandardSampleMachine(const std::string& sName = "Sample Machine");

// The inventory entry of a machine written at sVmx.
TSampleInventoryEntry InventoryEntryFor(const TSampleMachine& vm, const std::string& sVmx, int number);
// The user's inventory below a home folder, and the shared one below a root prefix.
std::string UserInventoryPath(const std::string& sHome);
std::string SharedInventoryPath(const std::string& sSystemRoot);
void WriteUserInventory(const std::string& sHome, const std::vector<TSampleInventoryEntry>& entries);
void WriteSharedInventory(const std::string& sSystemRoot, const std::vector<TSampleInventoryEntry>& entries);
