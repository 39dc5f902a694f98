#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writers of VMware's file formats for tests, the fake vmrun and the demo. They share no code with the
// product's readers, so that a fault in a reader cannot hide behind the same fault in its writer.

using TSampleKeys = std::vector<std::pair<std::string, std::string>>;

// One line per entry, key = "value", as VMware writes its key-value files.
std::string KeyValueText(const TSampleKeys& entries);

// Deterministic bytes standing for a disk's or a file's contents; the same seed gives the same bytes.
std::string SampleData(const std::string& sSeed, size_t size);

// One extent line of a disk descriptor.
struct TSampleExtent {
    std::string access = "RW";
    uint64_t sectors = 0;
    std::string type = "SPARSE";
    std::string fileName;
    // Written after the quoted name when not empty (flat extents carry "0").
    std::string offset;
};

struct TSampleDescriptor {
    std::string cid = "fffffffe";
    std::string parentCid = "ffffffff";
    std::string createType = "monolithicSparse";
    // Set on the delta disks of snapshots.
    std::string parentFileNameHint;
    std::vector<TSampleExtent> extents;
    std::string adapterType = "lsilogic";
    int virtualHWVersion = 16;
    int cylinders = 1044, heads = 255, sectors = 63;
    std::string uuid = "60 00 c2 9f 1a 2b 3c 4d-5e 6f 70 81 92 a3 b4 c5";
    std::string longContentID = "0123456789abcdef0123456789abcdef";
    // Written as a "ddb.deletable" line when not empty.
    std::string deletable;
};

// The text descriptor as VMware writes it: header keys, extent lines, the disk database.
std::string DescriptorText(const TSampleDescriptor& d);

constexpr uint32_t cSampleMagicSparse = 0x564D444B; // the bytes "KDMV"
constexpr uint32_t cSampleMagicCowd = 0x44574F43;   // the bytes "COWD"

// The 512-byte header of a sparse extent, numbers little-endian.
struct TSparseHeader {
    uint32_t magic = cSampleMagicSparse;
    uint64_t capacity = 0;
    uint64_t grainSize = 128;
    // In 512-byte sectors; 0 means no embedded descriptor.
    uint64_t descriptorOffset = 0;
    uint64_t descriptorSize = 0;
};
std::string SparseHeaderBytes(const TSparseHeader& h);

// A sparse extent: the header, the descriptor (when not empty) padded with zeros to descriptorSectors
// from sector 1, then the data.
std::string SparseExtentBytes(uint64_t capacity, const std::string& sDescriptor, const std::string& sData,
                              uint64_t descriptorSectors = 20);
// A disk file of the older sparse format.
std::string CowdExtentBytes(const std::string& sData);

struct TSampleSnapshotDisk {
    std::string fileName;
    std::string node;
};

struct TSampleSnapshot {
    // The N of the keys snapshotN.*.
    int number = 0;
    int uid = 1;
    // 0 writes no parent key (a root snapshot).
    int parent = 0;
    std::string fileName;
    std::string displayName;
    std::string description;
    std::string createTimeHigh = "398723";
    std::string createTimeLow = "-1842315008";
    std::vector<TSampleSnapshotDisk> disks;
};

struct TSampleSnapshotTable {
    int lastUID = 0;
    int current = 0;
    std::vector<TSampleSnapshot> snapshots;
};

// A .vmsd as VMware writes it, with the list of most recently used snapshots.
std::string VmsdText(const TSampleSnapshotTable& table);

struct TSampleInventoryEntry {
    // The N of the keys vmlistN.*.
    int number = 1;
    std::string config;
    std::string displayName;
    std::string state = "normal";
    std::string uuid;
    int itemID = 0;
    int parentID = 0;
    int seqID = 0;
    int cfgVersion = 8;
    bool isFavorite = false;
    bool isClone = false;
};

// The key-value inventory of the desktop product.
std::string KeyValueInventoryText(const std::vector<TSampleInventoryEntry>& entries);
