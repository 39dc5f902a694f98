/*
 * Parses a disk descriptor's text into a TvmdkDiskDescriptor. ReadDescriptorStringList first uses
 * ReflowExtents, ExtentMode and ReflowExtentLine to rewrite each extent line, which has no "=",
 * into numbered extent<k>.* keys. It then builds key-value lines and reads from them the header
 * keys, the extents, the ddb.* keys and the parent hint. The converters map the text of create
 * types, access modes and format types, and give the Unknown member for anything they do not list.
 */
#include "util/StringUtil.h"
#include "vmware/vmdkReader.h"

#include <array>

namespace {

using TiniReader::Quote;

// For example, k = 0 and "mode" give "extent0.mode".
std::string ExtentKey(int k, const char* name) {
    return "extent" + std::to_string(k) + "." + name;
}

// Drops the first count characters and the blanks after them.
void DropFront(std::string& t, size_t count) {
    t.erase(0, count);
    const size_t keep = t.find_first_not_of(' ');
    // If only blanks remain, find gives npos and the whole rest is erased.
    t.erase(0, keep == std::string::npos ? t.size() : keep);
}

// The access word that begins an extent line; empty for any other line, "RW = 1" (a key's line) included.
std::string ExtentMode(const std::string& t) {
    for (const std::string mode : {"RW", "RDONLY", "NOACCESS"})
        if (StartsWith(t, mode + " ") && !TrimView(std::string_view(t).substr(mode.size())).starts_with('='))
            return mode;
    return {};
}

// Traced on RW 2048 FLAT "a b.vmdk" 0: the mode is "RW", the sectorSize "2048" and the formatType
// "FLAT". The first quote is then removed, the name runs up to the next quote as "a b.vmdk", and
// the "0" left after it becomes the offset. With no quotes, the whole rest is the name.
void ReflowExtentLine(std::string t, const std::string& mode, int k, std::vector<std::string>& out) {
    out.push_back(ExtentKey(k, "mode") + "=" + Quote(mode));
    DropFront(t, mode.size());
    for (const char* field : {"sectorSize", "formatType"}) {
        const size_t blank = t.find(' ');
        // When no blank is left, the loop stops and what remains is read as the name.
        if (blank == std::string::npos)
            break;
        out.push_back(ExtentKey(k, field) + "=" + Quote(t.substr(0, blank)));
        DropFront(t, blank);
    }
    // The name is quoted so that it may hold blanks.
    const size_t open = t.find('"');
    if (open != std::string::npos)
        t.erase(open, 1);
    const size_t close = t.find('"');
    const std::string name = close == std::string::npos ? t : t.substr(0, close);
    out.push_back(ExtentKey(k, "fileName") + "=" + Quote(name));
    // Dropping past the closing quote also drops the blanks before the offset; if nothing is left,
    // no offset key is added.
    DropFront(t, close == std::string::npos ? t.size() : close + 1);
    if (!t.empty())
        out.push_back(ExtentKey(k, "offset") + "=" + Quote(t));
}

TDiskExtents ReadExtents(const TKeyValueLines& lines, const std::string& ID) {
    TDiskExtents extents;
    const int n = TiniReader::FindLastIDListNumber(ID, lines, cMaxExtentNumber);
    // ReflowExtents numbers extent lines from 0, so the loop runs to n inclusive. Empty mode or
    // format text converts to wmUnknown and ftUnknown.
    for (int i = 0; i <= n; ++i) {
        TDiskExtent extent;
        extent.accessType = extentAccessModefromCode(TiniReader::findIDListForName(ID, lines, "mode", i));
        extent.size = TiniReader::findIDListForName(ID, lines, "sectorSize", i);
        extent.formatType =
            extentFormatTypefromCode(TiniReader::findIDListForName(ID, lines, "formatType", i));
        extent.fileName = TiniReader::findIDListForName(ID, lines, "fileName", i);
        extent.offset = TiniReader::findIDListForName(ID, lines, "offset", i);
        extents.push_back(std::move(extent));
    }
    return extents;
}

TDiskDataBase ReadDDB(const TKeyValueLines& lines) {
    using namespace TiniReader;
    TDiskDataBase ddb;
    ddb.virtualHWVersion = ReadInteger(lines, "ddb.virtualHWVersion");
    ddb.adapterType = ReadString(lines, "ddb.adapterType");
    ddb.geometry.cylinders = ReadInteger(lines, "ddb.geometry.cylinders");
    ddb.geometry.heads = ReadInteger(lines, "ddb.geometry.heads");
    ddb.geometry.sectors = ReadInteger(lines, "ddb.geometry.sectors");
    ddb.geometry.biosSectors = ReadInteger(lines, "ddb.geometry.biossectors");
    ddb.geometry.biosHeads = ReadInteger(lines, "ddb.geometry.biosheads");
    ddb.geometry.biosCylinders = ReadInteger(lines, "ddb.geometry.bioscylinders");
    ddb.uuid = ReadString(lines, "ddb.uuid");
    ddb.longContentID = ReadString(lines, "ddb.longContentID");
    ddb.deletable = ReadBoolean(lines, "ddb.deletable", true);
    ddb.thinProvisioned = ReadInteger(lines, "ddb.thinProvisioned");
    return ddb;
}

struct TCreateTypeCode {
    const char* code;
    TDiskCreateType type;
};

// The codes are in lower case because createTypefromcode lowers its input before comparing. Both
// spellings of each 2GB type map to the same member.
constexpr auto cCreateTypes = std::to_array<TCreateTypeCode>({
    {"monolithicsparse", dtmonolithicSparse},
    {"monolithicflat", dtmonolithicFlat},
    {"twogbmaxextentsparse", dt2GbMaxExtentSparse},
    {"2gbmaxextentsparse", dt2GbMaxExtentSparse},
    {"twogbmaxextentflat", dt2GbMaxExtentFlat},
    {"2gbmaxextentflat", dt2GbMaxExtentFlat},
    {"fulldevice", dtfullDevice},
    {"partitioneddevice", dtpartitionedDevice},
    {"custom", dtcustom},
    {"streamoptimized", dtstreamOptimized},
    {"vmfs", dtvmfs},
    {"vmfssparse", dtvmfsSparse},
    {"vmfsraw", dtvmfsRaw},
    {"vmfspassthroughrawdevicemap", dtvmfsPassthroughRawDeviceMap},
    {"vmfsrawdevicemap", dtvmfsRawDeviceMap},
    {"vmfsrdm", dtvmfsRDM},
    {"vmfsrdmp", dtvmfsRDMP},
    {"vmfspreallocated", dtvmfsPreallocated},
    {"vmfseagerzeroedthick", dtvmfsEagerZeroedThick},
    {"vmfsthin", dtvmfsThin},
    {"vmfssesparse", dtvmfsSeSparse},
    {"vmfsthick", dtvmfsThick},
});

TDiskCreateType ReadCreateType(const TKeyValueLines& lines, const std::string& key) {
    return createTypefromcode(TiniReader::ReadString(lines, key));
}

} // namespace

std::vector<std::string>& ReflowExtents(std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    // k counts extent lines only, so the third extent line becomes extent2 wherever it sits among
    // the other lines.
    int k = 0;
    for (const std::string& line : lines) {
        std::string t = Trim(line);
        const std::string mode = ExtentMode(t);
        if (mode.empty()) {
            out.push_back(std::move(t));
            continue;
        }
        ReflowExtentLine(std::move(t), mode, k, out);
        ++k;
    }
    // The rewritten lines replace the caller's, and the reference is returned so that the call can
    // feed a constructor directly.
    lines = std::move(out);
    return lines;
}

TDiskCreateType createTypefromcode(const std::string& text) {
    // " MonolithicSparse " becomes "monolithicsparse" and matches dtmonolithicSparse; an unlisted
    // or empty code gives dtUnknown.
    const std::string code = LowerCase(Trim(text));
    for (const TCreateTypeCode& row : cCreateTypes)
        if (code == row.code)
            return row.type;
    return dtUnknown;
}

TAccessMode extentAccessModefromCode(const std::string& text) {
    // Only the case is folded, not the blanks; empty text gives wmUnknown.
    const std::string mode = UpperCase(text);
    if (mode == "RW")
        return wmReadWrite;
    if (mode == "RDONLY")
        return wmReadOnly;
    if (mode == "NOACCESS")
        return wmNoAccess;
    return wmUnknown;
}

TformatType extentFormatTypefromCode(const std::string& text) {
    static const std::pair<const char*, TformatType> cTypes[] = {{"FLAT", ftFlat},
                                                                 {"SPARSE", ftSparse},
                                                                 {"ZERO", ftZero},
                                                                 {"VMFS", ftVmfs},
                                                                 {"VMFSSPARSE", ftVmfsSparse},
                                                                 {"VMFSRDM", ftVmfsRDM},
                                                                 {"VMFSRAW", ftVmfsRAW},
                                                                 {"V2I", ftV2I}};
    // The match ignores case but is otherwise exact: "vmfsSparse" gives ftVmfsSparse, while "FLAT
    // " gives ftUnknown.
    const std::string type = UpperCase(text);
    for (const auto& [code, format] : cTypes)
        if (type == code)
            return format;
    return ftUnknown;
}

// lines is taken by value, so the reflow rewrites a copy. FileExists is set even when no key is
// found.
TvmdkDiskDescriptor ReadDescriptorStringList(std::vector<std::string> lines) {
    using namespace TiniReader;
    // The key-value lines drop the blanks around a line's first "="; an extent's quoted name keeps its own.
    const TKeyValueLines slIni(ReflowExtents(lines));
    TvmdkDiskDescriptor d;
    d.FileExists = true;
    d.version = ReadInteger(slIni, "version");
    d.encoding = ReadString(slIni, "encoding");
    d.CID = ReadString(slIni, "CID");
    d.ParentCID = ReadString(slIni, "parentCID");
    d.isNativeSnapshot = ReadBoolean(slIni, "isNativeSnapshot");
    d.createType = ReadCreateType(slIni, "createType");
    d.Extent = ReadExtents(slIni, "extent");
    d.ddb = ReadDDB(slIni);
    d.parentFileNameHint = ReadString(slIni, "parentFileNameHint");
    return d;
}
