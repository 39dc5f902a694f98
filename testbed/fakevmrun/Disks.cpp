/*
 * Creates and merges the disk files of a snapshot chain. CreateDeltaDisk writes a new text
 * descriptor and a header-only sparse extent beside a parent disk, and MergeDeltaDisk appends a
 * delta's guest data to its parent's last extent and deletes the delta. Both tell a text
 * descriptor from a data file by size and leading bytes, and read its extent lines to find files
 * and sector counts. Deltas are named after the base disk with a six-digit number. DisksOf picks
 * the present disk entries out of a parsed .vmx, so a snapshot knows which device nodes to switch.
 */
#include "testbed/fakevmrun/Disks.h"

#include "testbed/fakevmrun/TextFile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace fakevmrun {

namespace {

// A disk file larger than this without a sparse header is data, never a text descriptor.
constexpr std::uintmax_t cLargestDescriptor = 200 * 1024;

struct TExtentLine {
    long long iSectors = 0;
    std::string sFileName;
};

// The extent lines of a text descriptor: RW 8192 SPARSE "name" [offset].
std::vector<TExtentLine> ExtentLines(const std::string& sText) {
    std::vector<TExtentLine> extents;
    std::istringstream in(sText);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.starts_with("RW ") && !line.starts_with("RDONLY ") && !line.starts_with("NOACCESS "))
            continue;
        const auto open = line.find('"');
        const auto close = line.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        TExtentLine extent;
        std::istringstream words(line.substr(0, open));
        std::string mode;
        // The words before the first quote give the access word (dropped) and the sector count.
        // For RW 8192 SPARSE "Disk-s001.vmdk" that is 8192 sectors and the name Disk-s001.vmdk.
        words >> mode >> extent.iSectors;
        extent.sFileName = line.substr(open + 1, close - open - 1);
        extents.push_back(extent);
    }
    return extents;
}

bool IsTextDescriptor(const std::string& sPath) {
    std::error_code ec;
    // A size error also gives false. Files over 200 KiB are taken as data without being read, and
    // smaller ones count as descriptors unless they begin with KDMV.
    if (fs::file_size(sPath, ec) > cLargestDescriptor || ec)
        return false;
    return !ReadText(sPath).starts_with("KDMV");
}

// The files holding a disk's data: the extents of a text descriptor, else the disk file itself.
std::vector<std::string> ExtentPaths(const std::string& sDiskPath) {
    if (!IsTextDescriptor(sDiskPath))
        return {sDiskPath};
    std::vector<std::string> paths;
    for (const TExtentLine& extent : ExtentLines(ReadText(sDiskPath)))
        paths.push_back(ResolveIn(FolderOf(sDiskPath), extent.sFileName));
    // A descriptor without a readable extent line is treated as holding its own data.
    if (paths.empty())
        paths.push_back(sDiskPath);
    return paths;
}

std::string RandomHex(int iDigits) {
    static std::mt19937_64 random{std::random_device{}()};
    std::string hex;
    for (int i = 0; i < iDigits; ++i)
        hex += "0123456789abcdef"[random() % 16];
    return hex;
}

std::string DeltaDescriptor(const std::string& sParentCID, const std::string& sParentName, long long iSectors,
                            const std::string& sExtentName) {
    std::ostringstream text;
    // The one extent line carries the parent's sector count. That lets ExtentLines read the size
    // back when this delta later becomes a parent itself.
    text << "# Disk DescriptorFile\n"
         << "version=1\n"
         << "encoding=\"UTF-8\"\n"
         << "CID=" << RandomHex(8) << "\n"
         << "parentCID=" << sParentCID << "\n"
         << "isNativeSnapshot=\"no\"\n"
         << "createType=\"twoGbMaxExtentSparse\"\n"
         << "parentFileNameHint=\"" << sParentName << "\"\n"
         << "# Extent description\n"
         << "RW " << iSectors << " SPARSE \"" << sExtentName << "\"\n\n"
         << "# The Disk Data Base\n"
         << "#DDB\n\n"
         << "ddb.longContentID = \"" << RandomHex(32) << "\"\n";
    return text.str();
}

// "Disk-000002.vmdk" gives "Disk": every delta of a chain is named after the base disk.
std::string BaseStem(const std::string& sName) {
    std::string stem = sName.substr(0, sName.size() - std::string(".vmdk").size());
    // Only a dash followed by exactly six digits is dropped. Disk-000002 has 11 characters with
    // the dash at 4, and 11 - 4 = 7, so it becomes Disk; My-Disk keeps its dash.
    const auto dash = stem.rfind('-');
    if (dash != std::string::npos && stem.size() - dash == 7 &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos)
        stem.erase(dash);
    return stem;
}

std::string Numbered(const std::string& sStem, int k, const std::string& sSuffix) {
    char number[16];
    std::snprintf(number, sizeof number, "-%06d", k);
    return sStem + number + sSuffix;
}

} // namespace

std::vector<TVmxDisk> DisksOf(const TKeyValueLines& vmx) {
    std::vector<TVmxDisk> disks;
    for (const auto& [key, value] : vmx.Entries()) {
        if (!IEndsWith(key, ".fileName") || !IEndsWith(value, ".vmdk"))
            continue;
        const std::string node = key.substr(0, key.size() - std::string(".fileName").size());
        // A node without a colon is skipped. A missing .present counts as present, and only the
        // value false, in any case, excludes the disk.
        if (node.find(':') == std::string::npos || IEquals(vmx.Get(node + ".present").value_or(""), "false"))
            continue;
        disks.push_back({node, value});
    }
    return disks;
}

std::string CreateDeltaDisk(const std::string& sVmFolder, const std::string& sParentName) {
    const std::string parentPath = ResolveIn(sVmFolder, sParentName);
    const std::string folder = FolderOf(parentPath);
    const std::string stem = BaseStem(NameOf(parentPath));
    // Takes the first unused number. With Disk-000001.vmdk already there, a snapshot of that delta
    // becomes Disk-000002.vmdk, since BaseStem strips the parent back to Disk.
    int k = 1;
    while (fs::exists(folder + "/" + Numbered(stem, k, ".vmdk")))
        ++k;
    const std::string deltaName = Numbered(stem, k, ".vmdk");
    const std::string extentName = Numbered(stem, k, "-s001.vmdk");

    std::string parentCID = "ffffffff";
    long long sectors = 0;
    // A parent that is a data file keeps the default parentCID and contributes no sectors, so the
    // fixed size below applies.
    if (IsTextDescriptor(parentPath)) {
        const std::string parentText = ReadText(parentPath);
        parentCID = TKeyValueLines::Parse(parentText).Get("CID").value_or(parentCID);
        for (const TExtentLine& extent : ExtentLines(parentText))
            sectors += extent.iSectors;
    }
    if (sectors <= 0)
        sectors = 2097152;

    WriteText(folder + "/" + deltaName, DeltaDescriptor(parentCID, NameOf(parentPath), sectors, extentName));
    // The extent is exactly cSparseHeaderSize bytes, so a fresh delta carries no guest data.
    WriteText(folder + "/" + extentName, "KDMV" + std::string(cSparseHeaderSize - 4, '\0'));
    // Keeps the folder part the .vmx gave the parent: sub/Disk.vmdk gives sub/Disk-000001.vmdk,
    // and a bare name gives a bare name.
    return FolderOf(sParentName).empty() ? deltaName : FolderOf(sParentName) + "/" + deltaName;
}

void MergeDeltaDisk(const std::string& sVmFolder, const std::string& sDeltaName,
                    const std::string& sParentName) {
    const std::string deltaPath = ResolveIn(sVmFolder, sDeltaName);
    const std::string parentPath = ResolveIn(sVmFolder, sParentName);
    // Merging a disk into itself, or a delta that is already gone, does nothing, so a repeated
    // merge leaves the parent unchanged.
    if (deltaPath == parentPath || !fs::exists(deltaPath))
        return;
    std::string written;
    const std::vector<std::string> deltaExtents = ExtentPaths(deltaPath);
    for (const std::string& extent : deltaExtents) {
        const std::string data = ReadText(extent);
        if (data.size() > cSparseHeaderSize)
            written += data.substr(cSparseHeaderSize);
    }
    if (!written.empty())
        AppendText(ExtentPaths(parentPath).back(), written);
    for (const std::string& extent : deltaExtents)
        fs::remove(extent);
    fs::remove(deltaPath);
}

} // namespace fakevmrun
