/*
 * Builds sample files as byte strings: key-value text for configs, snapshot tables and
 * inventories, disk descriptors, the binary headers of sparse and older extents, and repeatable
 * pseudo-random contents. A descriptor is either embedded in a sparse extent by SparseExtentBytes
 * or written as a file of its own. VmsdText and KeyValueInventoryText assemble key lists in file
 * order and pass them to KeyValueText.
 */
#include "testbed/SampleFormats.h"

#include <functional>

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string Bool(bool b) {
    return b ? "TRUE" : "FALSE";
}

// Writes the low width bytes of value, least significant first: 0x0102 with width 4 gives 02 01 00
// 00. offset + width must stay within bytes.
void PutLittleEndian(std::string& bytes, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Cuts s to size or pads it with zero bytes, so a descriptor longer than its sectors is truncated.
std::string Padded(const std::string& s, size_t size) {
    std::string out = s.substr(0, size);
    out.resize(size, '\0');
    return out;
}

} // namespace

// Entries keep their order, and duplicate keys are written as they come.
std::string KeyValueText(const TSampleKeys& entries) {
    std::string text;
    for (const auto& [key, value] : entries)
        text += key + " = " + Quoted(value) + "\n";
    return text;
}

std::string SampleData(const std::string& sSeed, size_t size) {
    // An xorshift generator seeded by the seed's hash; the state is forced odd, as a zero state
    // would stay zero and give only zero bytes. std::hash is implementation-defined, so the bytes
    // can differ between standard libraries.
    uint64_t x = std::hash<std::string>{}(sSeed) | 1;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

std::string DescriptorText(const TSampleDescriptor& d) {
    std::string text = "# Disk DescriptorFile\nversion=1\nencoding=\"UTF-8\"\n";
    text += "CID=" + d.cid + "\nparentCID=" + d.parentCid + "\n";
    text += "isNativeSnapshot=\"no\"\ncreateType=" + Quoted(d.createType) + "\n";
    if (!d.parentFileNameHint.empty())
        text += "parentFileNameHint=" + Quoted(d.parentFileNameHint) + "\n";
    text += "\n# Extent description\n";
    // Each line reads access, sector count and type, then the optional quoted file and offset,
    // such as: RW 63 FLAT "disk-pt.vmdk" 0.
    for (const TSampleExtent& e : d.extents) {
        text += e.access + " " + std::to_string(e.sectors) + " " + e.type;
        // Zero extents have no file.
        if (!e.fileName.empty())
            text += " " + Quoted(e.fileName);
        if (!e.offset.empty())
            text += " " + e.offset;
        text += "\n";
    }
    text += "\n# The Disk Data Base \n#DDB\n\n";
    text += "ddb.adapterType = " + Quoted(d.adapterType) + "\n";
    text += "ddb.geometry.cylinders = " + Quoted(std::to_string(d.cylinders)) + "\n";
    text += "ddb.geometry.heads = " + Quoted(std::to_string(d.heads)) + "\n";
    text += "ddb.geometry.sectors = " + Quoted(std::to_string(d.sectors)) + "\n";
    text += "ddb.longContentID = " + Quoted(d.longContentID) + "\n";
    text += "ddb.uuid = " + Quoted(d.uuid) + "\n";
    text += "ddb.virtualHWVersion = " + Quoted(std::to_string(d.virtualHWVersion)) + "\n";
    if (!d.deletable.empty())
        text += "ddb.deletable = " + Quoted(d.deletable) + "\n";
    return text;
}

std::string SparseHeaderBytes(const TSparseHeader& h) {
    // Any byte not set below stays zero, among them bytes 48 to 72 and 77 onward.
    std::string bytes(512, '\0');
    PutLittleEndian(bytes, 0, h.magic, 4);
    PutLittleEndian(bytes, 4, 1, 4); // version
    PutLittleEndian(bytes, 8, 3, 4); // flags: valid new-line test, redundant grain table
    PutLittleEndian(bytes, 12, h.capacity, 8);
    PutLittleEndian(bytes, 20, h.grainSize, 8);
    PutLittleEndian(bytes, 28, h.descriptorOffset, 8);
    PutLittleEndian(bytes, 36, h.descriptorSize, 8);
    PutLittleEndian(bytes, 44, 512, 4); // grain table entries per grain table
    // Fixed line-ending characters at bytes 73 to 76, beside the flag that announces a new-line
    // test.
    bytes[73] = '\n';
    bytes[74] = ' ';
    bytes[75] = '\r';
    bytes[76] = '\n';
    return bytes;
}

std::string SparseExtentBytes(uint64_t capacity, const std::string& sDescriptor, const std::string& sData,
                              uint64_t descriptorSectors) {
    TSparseHeader h;
    h.capacity = capacity;
    // A descriptor starts at sector 1, just after the 512-byte header; without one, both fields
    // stay 0 and the data begins at byte 512.
    if (!sDescriptor.empty()) {
        h.descriptorOffset = 1;
        h.descriptorSize = descriptorSectors;
    }
    std::string bytes = SparseHeaderBytes(h);
    // With the default 20 sectors, the descriptor fills bytes 512 to 10751 and the data starts at
    // byte 10752.
    if (!sDescriptor.empty())
        bytes += Padded(sDescriptor, descriptorSectors * 512);
    return bytes + sData;
}

std::string CowdExtentBytes(const std::string& sData) {
    // A 2048-byte header that holds only the magic and version 1; the data follows from byte 2048.
    std::string header(2048, '\0');
    PutLittleEndian(header, 0, cSampleMagicCowd, 4);
    PutLittleEndian(header, 4, 1, 4);
    return header + sData;
}

std::string VmsdText(const TSampleSnapshotTable& table) {
    TSampleKeys keys{{".encoding", "UTF-8"},
                     {"snapshot.lastUID", std::to_string(table.lastUID)},
                     {"snapshot.current", std::to_string(table.current)}};
    for (const TSampleSnapshot& s : table.snapshots) {
        const std::string P = "snapshot" + std::to_string(s.number);
        keys.emplace_back(P + ".uid", std::to_string(s.uid));
        if (s.parent != 0)
            keys.emplace_back(P + ".parent", std::to_string(s.parent));
        keys.emplace_back(P + ".filename", s.fileName);
        keys.emplace_back(P + ".displayName", s.displayName);
        keys.emplace_back(P + ".description", s.description);
        keys.emplace_back(P + ".createTimeHigh", s.createTimeHigh);
        keys.emplace_back(P + ".createTimeLow", s.createTimeLow);
        keys.emplace_back(P + ".numDisks", std::to_string(s.disks.size()));
        for (size_t j = 0; j < s.disks.size(); ++j) {
            const std::string D = P + ".disk" + std::to_string(j);
            keys.emplace_back(D + ".fileName", s.disks[j].fileName);
            keys.emplace_back(D + ".node", s.disks[j].node);
        }
    }
    keys.emplace_back("snapshot.numSnapshots", std::to_string(table.snapshots.size()));
    // Most recently used first.
    for (size_t i = 0; i < table.snapshots.size(); ++i) {
        // Reversed: with three snapshots, mru0 is the last in the list and mru2 the first.
        const TSampleSnapshot& s = table.snapshots[table.snapshots.size() - 1 - i];
        keys.emplace_back("snapshot.mru" + std::to_string(i) + ".uid", std::to_string(s.uid));
    }
    return KeyValueText(keys);
}

std::string KeyValueInventoryText(const std::vector<TSampleInventoryEntry>& entries) {
    TSampleKeys keys{{".encoding", "UTF-8"}};
    for (const TSampleInventoryEntry& e : entries) {
        // N comes from the entry's number, not its position, so two entries with the same number
        // write the same keys twice.
        const std::string P = "vmlist" + std::to_string(e.number) + ".";
        keys.emplace_back(P + "config", e.config);
        keys.emplace_back(P + "DisplayName", e.displayName);
        keys.emplace_back(P + "ParentID", std::to_string(e.parentID));
        keys.emplace_back(P + "ItemID", std::to_string(e.itemID));
        keys.emplace_back(P + "SeqID", std::to_string(e.seqID));
        keys.emplace_back(P + "IsFavorite", Bool(e.isFavorite));
        keys.emplace_back(P + "IsClone", Bool(e.isClone));
        keys.emplace_back(P + "CfgVersion", std::to_string(e.cfgVersion));
        keys.emplace_back(P + "State", e.state);
        keys.emplace_back(P + "UUID", e.uuid);
        keys.emplace_back(P + "IsCfgPathNormalized", "TRUE");
    }
    // The index keys are written once, after all entries.
    keys.emplace_back("index0.field0.name", "guestOS");
    keys.emplace_back("index0.field0.default", "other");
    return KeyValueText(keys);
}
