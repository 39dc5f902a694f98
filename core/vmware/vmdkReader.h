#pragma once

#include "vmware/KeyValueReader.h"

#include <cstdint>
#include <string>
#include <vector>

// A virtual disk's descriptor: a small text file, or the text embedded in a sparse disk file.

enum TAccessMode : uint8_t { wmReadOnly, wmReadWrite, wmNoAccess, wmUnknown };

enum TformatType : uint8_t {
    ftFlat,
    ftSparse,
    ftZero,
    ftVmfs,
    ftVmfsSparse,
    ftVmfsRDM,
    ftVmfsRAW,
    ftV2I,
    ftUnknown
};

enum TDiskCreateType : uint8_t {
    dtmonolithicSparse,
    dtmonolithicFlat,
    dt2GbMaxExtentSparse,
    dt2GbMaxExtentFlat,
    dtfullDevice,
    dtpartitionedDevice,
    dtcustom,
    dtstreamOptimized,
    dtvmfs,
    dtvmfsSparse,
    dtvmfsRaw,
    dtvmfsPassthroughRawDeviceMap,
    dtvmfsRawDeviceMap,
    dtvmfsRDM,
    dtvmfsRDMP,
    dtvmfsPreallocated,
    dtvmfsEagerZeroedThick,
    dtvmfsThin,
    dtvmfsSeSparse,
    dtvmfsThick,
    dtUnknown
};

// One extent line.
struct TDiskExtent {
    TAccessMode accessType = wmReadOnly;
    // The size in sectors as written.
    std::string size;
    TformatType formatType = ftFlat;
    // The extent's file as written.
    std::string fileName;
    // As written; empty when the line has none.
    std::string offset;
};

using TDiskExtents = std::vector<TDiskExtent>;

struct TDiskGeometry {
    int cylinders = 0;
    int heads = 0;
    int sectors = 0;
    int biosSectors = 0;
    int biosHeads = 0;
    int biosCylinders = 0;
};

struct TDiskDataBase {
    int virtualHWVersion = 0;
    std::string adapterType;
    TDiskGeometry geometry;
    std::string uuid;
    std::string longContentID;
    bool deletable = false;
    int thinProvisioned = 0;
};

struct TvmdkDiskDescriptor {
    bool FileExists = false;
    int version = 0;
    std::string CID;
    std::string ParentCID;
    TDiskExtents Extent;
    TDiskCreateType createType = dtmonolithicSparse;
    TDiskDataBase ddb;
    std::string parentFileNameHint;
    std::string encoding;
    bool isNativeSnapshot = false;

    void Clear() { *this = TvmdkDiskDescriptor(); }
};

// The first four bytes of a disk file, read as a little-endian number.
constexpr uint32_t cMagicSparse = 0x564D444B; // "KDMV"
constexpr uint32_t cMagicCowd = 0x44574F43;   // "COWD"
// A file of this size or more without a magic number is never loaded as text.
constexpr uint64_t cMaxTextDescriptorBytes = 205'824;
// Largest descriptor area read from a sparse disk, in 512-byte sectors; real ones have 20.
constexpr uint32_t cMaxEmbeddedDescriptorSectors = 2048;
// Extent numbers above this are passed over.
constexpr int cMaxExtentNumber = 16383;

// Extent lines have no "=": each becomes the keys extent<k>.mode, .sectorSize, .formatType, .fileName
// and, when the line has one, .offset. Other lines are trimmed.
std::vector<std::string>& ReflowExtents(std::vector<std::string>& lines);
TDiskCreateType createTypefromcode(const std::string& text);
TAccessMode extentAccessModefromCode(const std::string& text);
TformatType extentFormatTypefromCode(const std::string& text);
// Parses the lines of a descriptor: normalised, extents reflowed, then the keys read.
TvmdkDiskDescriptor ReadDescriptorStringList(std::vector<std::string> lines);

namespace TvmdkHeader {

// The descriptor of one disk. A missing or unreadable file gives FileExists False; a "COWD" file and a
// large file of unknown format give FileExists True and nothing else, the latter after a notice.
TvmdkDiskDescriptor Read(const std::string& sFileName);

} // namespace TvmdkHeader
