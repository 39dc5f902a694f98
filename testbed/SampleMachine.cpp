/*
 * Builds a sample machine's bundle as a list of file names and contents and writes it into a
 * folder. The config, the descriptors and the snapshot table all name disk files through
 * DiskFileAtLevel, so the number of TakeSnapshot calls decides both which delta the config points
 * at and which deltas Files produces. Files gathers the config, extended config, nvram, disks,
 * deltas, snapshot files, device files, suspend state, logs and extraFiles in that order. The
 * inventory helpers write the lists that point at such bundles.
 */
#include "testbed/SampleMachine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using TFiles = std::vector<std::pair<std::string, std::string>>;

// 4,192,256 sectors of 512 bytes are 2,146,435,072 bytes, just under 2 GiB; each split sparse
// extent gets this size.
constexpr uint64_t cSplitExtentSectors = 4'192'256;
// 8,388,608 sectors, or 4 GiB: the capacity of a monolithic sparse disk and of every snapshot
// delta.
constexpr uint64_t cSparseCapacity = 8'388'608;

// Formats a size_t n into at most 31 characters: "-s%03zu.vmdk" with 1 gives "-s001.vmdk".
std::string Numbered(const char* format, size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Strips a trailing ".vmdk" only when something comes before it: "disk.vmdk" gives "disk", and
// ".vmdk" stays as it is.
std::string WithoutVmdk(const std::string& name) {
    const std::string ext = ".vmdk";
    return name.size() > ext.size() && name.ends_with(ext) ? name.substr(0, name.size() - ext.size()) : name;
}

// The low 32 bits of the seed's hash as eight hex digits; every seed is the machine name plus a
// file name, so a delta's parentCid equals the cid of the file it names as its parent.
std::string ContentID(const std::string& seed) {
    return Numbered("%08zx", std::hash<std::string>{}(seed)&0xFFFFFFFFu);
}

// "scsi0:1" gives "scsi0"; a node without a colon is returned whole.
std::string AdapterOf(const std::string& node) {
    return node.substr(0, node.find(':'));
}

// Each flat extent gets the whole of dataBytes rounded down to sectors, so a split flat disk holds
// extentCount extents of that size; sparse extents get fixed sector counts whatever dataBytes is.
std::vector<TSampleExtent> ExtentsOf(const TSampleDisk& disk) {
    const std::string base = WithoutVmdk(disk.fileName);
    const auto flatSectors = static_cast<uint64_t>(disk.dataBytes / 512);
    std::vector<TSampleExtent> extents;
    switch (disk.kind) {
    case sdkMonolithicSparse:
        extents.push_back({"RW", cSparseCapacity, "SPARSE", disk.fileName, ""});
        break;
    case sdkSplitSparse:
        // Numbered from 1: "disk.vmdk" with two extents gives disk-s001.vmdk and disk-s002.vmdk.
        for (int i = 1; i <= disk.extentCount; ++i)
            extents.push_back({"RW", cSplitExtentSectors, "SPARSE", base + Numbered("-s%03zu.vmdk", i), ""});
        break;
    case sdkMonolithicFlat:
        extents.push_back({"RW", flatSectors, "FLAT", base + "-flat.vmdk", "0"});
        break;
    case sdkSplitFlat:
        for (int i = 1; i <= disk.extentCount; ++i)
            extents.push_back({"RW", flatSectors, "FLAT", base + Numbered("-f%03zu.vmdk", i), "0"});
        break;
    }
    return extents;
}

const char* CreateTypeOf(TSampleDiskKind kind) {
    switch (kind) {
    case sdkMonolithicSparse:
        return "monolithicSparse";
    case sdkSplitSparse:
        return "twoGbMaxExtentSparse";
    case sdkMonolithicFlat:
        return "monolithicFlat";
    case sdkSplitFlat:
        return "twoGbMaxExtentFlat";
    }
    return "";
}

// Twenty lines whose time stamps and text vary with n, so the log files differ.
std::string LogText(const std::string& vmName, int n) {
    std::string text;
    for (int line = 0; line < 20; ++line)
        text += "2024-05-0" + std::to_string(n % 9 + 1) + "T10:00:" + Numbered("%02zu", line) +
                ".000+02:00| vmx| I005: " + vmName + " log line " + std::to_string(line) + "\n";
    return text;
}

std::string ExtendedConfigText() {
    return "<?xml version=\"1.0\"?>\n<Foundry>\n<VM>\n<VMId type=\"string\">52 1a 2b 3c</VMId>\n"
           "<ClientMetaData>\n<clientMetaDataAttributes/>\n</ClientMetaData>\n</VM>\n</Foundry>\n";
}

// The 63-sector -pt.vmdk extent matches the 63*512 bytes that AddDeviceFiles writes for it; the
// second extent names a device outside the bundle, and the zero extent has no file.
std::string RawDiskDescriptorText(const std::string& fileName) {
    TSampleDescriptor d;
    d.createType = "partitionedDevice";
    d.cid = ContentID(fileName);
    d.extents = {{"RW", 63, "FLAT", WithoutVmdk(fileName) + "-pt.vmdk", "0"},
                 {"RW", 409600, "FLAT", "/dev/disk0", "409640"},
                 {"RDONLY", 1000000, "ZERO", "", ""}};
    return DescriptorText(d);
}

// Takes a copy so that it can lower-case it; "rawDisk" and "RAWDISK" both match.
bool IsRawDisk(std::string deviceType) {
    std::transform(deviceType.begin(), deviceType.end(), deviceType.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return deviceType == "rawdisk";
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush is checked, so a file that could not be opened or written throws.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace

TSampleMachine::TSampleMachine(std::string sName) : name(std::move(sName)) {}

// Only records the snapshot; its files appear when Files builds the bundle.
void TSampleMachine::TakeSnapshot(const std::string& sDisplayName, bool bWithMemory) {
    m_snapshots.push_back({sDisplayName, bWithMemory});
}

// Level 0 is the base file and level n the n-th delta: disk.vmdk at level 2 is disk-000002.vmdk.
// at() throws for a disk index out of range.
std::string TSampleMachine::DiskFileAtLevel(size_t iDisk, size_t level) const {
    const std::string& base = disks.at(iDisk).fileName;
    return level == 0 ? base : WithoutVmdk(base) + Numbered("-%06zu.vmdk", level);
}

// The config names the newest level; with two snapshots, that is level 2.
std::string TSampleMachine::CurrentDiskFile(size_t iDisk) const {
    return DiskFileAtLevel(iDisk, m_snapshots.size());
}

std::string TSampleMachine::VmxText() const {
    // An encrypted machine writes only these keys, with no disks or devices.
    if (encrypted)
        return KeyValueText(
            {{".encoding", "UTF-8"},
             {"displayName", name},
             {"encryption.keySafe", "vmware:key/list/(pair/(phrase/c2FtcGxl/pass2key%3dPBKDF2))"},
             {"encryption.data", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo="}});
    TSampleKeys keys{{".encoding", "UTF-8"},
                     {"config.version", "8"},
                     {"virtualHW.version", "16"},
                     {"pciBridge0.present", "TRUE"},
                     {"displayName", name},
                     {"guestOS", guestOS},
                     {"nvram", name + ".nvram"},
                     {"memsize", std::to_string(memSize)},
                     {"numvcpus", std::to_string(numvcpus)}};
    // Each adapter is listed once: disks scsi0:0 and scsi0:1 plus device sata0:1 give sata0 and
    // scsi0 after sorting and removing duplicates.
    std::vector<std::string> adapters;
    for (const TSampleDisk& d : disks)
        adapters.push_back(AdapterOf(d.node));
    for (const TSampleDevice& d : devices)
        adapters.push_back(AdapterOf(d.node));
    std::sort(adapters.begin(), adapters.end());
    adapters.erase(std::unique(adapters.begin(), adapters.end()), adapters.end());
    for (const std::string& a : adapters) {
        if (a.starts_with("ide"))
            continue;
        keys.emplace_back(a + ".present", "TRUE");
        if (a.starts_with("scsi"))
            keys.emplace_back(a + ".virtualDev", scsiVirtualDev);
    }
    for (size_t i = 0; i < disks.size(); ++i) {
        keys.emplace_back(disks[i].node + ".present", "TRUE");
        keys.emplace_back(disks[i].node + ".fileName", CurrentDiskFile(i));
    }
    for (const TSampleDevice& d : devices) {
        keys.emplace_back(d.node + ".present", d.present ? "TRUE" : "FALSE");
        keys.emplace_back(d.node + ".deviceType", d.deviceType);
        keys.emplace_back(d.node + ".fileName", d.fileName);
        keys.emplace_back(d.node + ".startConnected", d.startConnected ? "TRUE" : "FALSE");
    }
    keys.emplace_back("extendedConfigFile", name + ".vmxf");
    keys.emplace_back("uuid.bios", uuidBios);
    keys.emplace_back("cleanShutdown", cleanShutdown ? "TRUE" : "FALSE");
    if (suspended)
        keys.emplace_back("checkpoint.vmState", name + ".vmss");
    if (!annotation.empty())
        keys.emplace_back("annotation", annotation);
    // Added last, so a key of extraVmx that is already there is written a second time, after the
    // generated one.
    keys.insert(keys.end(), extraVmx.begin(), extraVmx.end());
    return KeyValueText(keys);
}

TSampleSnapshotTable TSampleMachine::SnapshotTable() const {
    TSampleSnapshotTable table;
    for (size_t i = 0; i < m_snapshots.size(); ++i) {
        TSampleSnapshot s;
        s.number = static_cast<int>(i);
        s.uid = static_cast<int>(i + 1);
        // Snapshot i has uid i + 1 and parent i, so the first one has parent 0 and writes no
        // parent key; each lists the disk files at level i, the ones it froze.
        s.parent = static_cast<int>(i);
        s.fileName = name + "-Snapshot" + std::to_string(s.uid) + ".vmsn";
        s.displayName = m_snapshots[i].displayName;
        for (size_t d = 0; d < disks.size(); ++d)
            s.disks.push_back({DiskFileAtLevel(d, i), disks[d].node});
        table.snapshots.push_back(s);
    }
    // With two snapshots, lastUID and current are both 2, the newest.
    table.lastUID = static_cast<int>(m_snapshots.size());
    table.current = table.lastUID;
    return table;
}

void TSampleMachine::AddDiskFiles(const TSampleDisk& disk, TFiles& files) const {
    TSampleDescriptor d;
    d.createType = CreateTypeOf(disk.kind);
    d.cid = ContentID(name + disk.fileName);
    d.extents = ExtentsOf(disk);
    // A monolithic sparse disk is one file with its descriptor embedded; the other kinds get a
    // descriptor file plus one file per extent.
    if (disk.kind == sdkMonolithicSparse) {
        files.emplace_back(disk.fileName,
                           SparseExtentBytes(cSparseCapacity, DescriptorText(d),
                                             SampleData(name + disk.fileName, disk.dataBytes)));
        return;
    }
    files.emplace_back(disk.fileName, DescriptorText(d));
    const bool sparse = disk.kind == sdkSplitSparse;
    for (const TSampleExtent& e : d.extents) {
        // A split sparse extent holds dataBytes of data after its header; a flat extent holds
        // exactly its sector count times 512.
        const std::string data = SampleData(name + e.fileName, sparse ? disk.dataBytes : e.sectors * 512);
        files.emplace_back(e.fileName, sparse ? SparseExtentBytes(e.sectors, "", data) : data);
    }
}

void TSampleMachine::AddDeltaFiles(size_t iDisk, TFiles& files) const {
    const TSampleDisk& disk = disks[iDisk];
    // One delta per snapshot, each chained to the file one level below it and holding a quarter of
    // the base data.
    for (size_t level = 1; level <= m_snapshots.size(); ++level) {
        const std::string parent = DiskFileAtLevel(iDisk, level - 1);
        const std::string delta = DiskFileAtLevel(iDisk, level);
        TSampleDescriptor d;
        d.cid = ContentID(name + delta);
        d.parentCid = ContentID(name + parent);
        d.parentFileNameHint = parent;
        d.extents = {{"RW", cSparseCapacity, "SPARSE", delta, ""}};
        files.emplace_back(delta, SparseExtentBytes(cSparseCapacity, DescriptorText(d),
                                                    SampleData(name + delta, disk.dataBytes / 4)));
    }
}

void TSampleMachine::AddSnapshotFiles(TFiles& files) const {
    // With no snapshots, a .vmsd is written only when emptyVmsd is set, and then it is empty.
    if (m_snapshots.empty() && !emptyVmsd)
        return;
    files.emplace_back(name + ".vmsd", m_snapshots.empty() ? std::string() : VmsdText(SnapshotTable()));
    for (size_t i = 0; i < m_snapshots.size(); ++i) {
        // The same stem that SnapshotTable uses for fileName, so the .vmsn named in the table
        // exists.
        const std::string stem = name + "-Snapshot" + std::to_string(i + 1);
        files.emplace_back(stem + ".vmsn", SampleData(stem + ".vmsn", 4096));
        if (m_snapshots[i].withMemory)
            files.emplace_back(stem + ".vmem", SampleData(stem + ".vmem", 8192));
    }
}

void TSampleMachine::AddDeviceFiles(TFiles& files) const {
    for (const TSampleDevice& d : devices) {
        // A device with no file, or with an absolute path such as the standard machine's ISO, adds
        // no file.
        if (d.fileName.empty() || d.fileName.starts_with("/"))
            continue;
        if (IsRawDisk(d.deviceType)) {
            files.emplace_back(d.fileName, RawDiskDescriptorText(d.fileName));
            files.emplace_back(WithoutVmdk(d.fileName) + "-pt.vmdk", SampleData(d.fileName, 63 * 512));
        } else {
            files.emplace_back(d.fileName, SampleData(d.fileName, 4096));
        }
    }
}

std::vector<std::pair<std::string, std::string>> TSampleMachine::Files() const {
    TFiles files;
    files.emplace_back(VmxName(), VmxText());
    files.emplace_back(name + ".vmxf", ExtendedConfigText());
    files.emplace_back(name + ".nvram", SampleData(name + ".nvram", 8684));
    for (const TSampleDisk& disk : disks)
        AddDiskFiles(disk, files);
    for (size_t i = 0; i < disks.size(); ++i)
        AddDeltaFiles(i, files);
    AddSnapshotFiles(files);
    AddDeviceFiles(files);
    if (suspended)
        files.emplace_back(name + ".vmss", SampleData(name + ".vmss", 4096));
    // For n of 0, 1 and 2 the logs are vmware.log, vmware-0.log and vmware-1.log.
    for (int n = 0; n < logFiles; ++n)
        files.emplace_back(n == 0 ? "vmware.log" : "vmware-" + std::to_string(n - 1) + ".log",
                           LogText(name, n));
    // Appended last; a name that repeats an earlier one is written again by Write, and its later
    // bytes win.
    files.insert(files.end(), extraFiles.begin(), extraFiles.end());
    return files;
}

std::vector<std::string> TSampleMachine::FileNames() const {
    std::vector<std::string> names;
    for (const auto& [fileName, bytes] : Files())
        names.push_back(fileName);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TSampleMachine::Write(const std::string& sParent) const {
    const std::string folder = sParent + "/" + BundleName();
    // create_directories throws when it fails; existing files with the same names are replaced.
    fs::create_directories(folder);
    for (const auto& [fileName, bytes] : Files())
        WriteBytes(folder + "/" + fileName, bytes);
    return folder + "/" + VmxName();
}

TSampleMachine StandardSampleMachine(const std::string& sName) {
    TSampleMachine vm(sName);
    vm.disks.push_back(TSampleDisk());
    vm.devices.push_back({"sata0:1", "cdrom-image", "/Users/sample/Downloads/installer.iso", true, false});
    return vm;
}

TSampleInventoryEntry InventoryEntryFor(const TSampleMachine& vm, const std::string& sVmx, int number) {
    TSampleInventoryEntry e;
    e.number = number;
    e.config = sVmx;
    e.displayName = vm.name;
    e.uuid = vm.uuidBios;
    e.itemID = number;
    return e;
}

std::string UserInventoryPath(const std::string& sHome) {
    return sHome + "/Library/Application Support/VMware Fusion/vmInventory";
}

std::string SharedInventoryPath(const std::string& sSystemRoot) {
    return sSystemRoot + "/Library/Application Support/VMware/VMware Fusion/Shared/vmInventory";
}

void WriteUserInventory(const std::string& sHome, const std::vector<TSampleInventoryEntry>& entries) {
    const std::string path = UserInventoryPath(sHome);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, KeyValueInventoryText(entries));
}

void WriteSharedInventory(const std::string& sSystemRoot, const std::vector<TSampleInventoryEntry>& entries) {
    const std::string path = SharedInventoryPath(sSystemRoot);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, KeyValueInventoryText(entries));
}
