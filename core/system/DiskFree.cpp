/*
 * Runs df in POSIX format and turns its table into one item per volume. The header row fixes the
 * block size, read from the second column's title. Each later row gives the name, the size, used
 * and available counts converted to 512-byte blocks, and the mount point from the sixth column;
 * the fifth column is not read. Cells missing from a short row read as empty text or 0.
 */
#include "system/DiskFree.h"

#include "platform/Notifier.h"
#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ShellText.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <limits>

namespace {

constexpr size_t cDfColumns = 6;
__extension__ using TUInt128 = unsigned __int128;

// The number of bytes per block that a size title such as "1024-blocks" names; 512 when it names none.
uint64_t BlockSizeOfTitle(const std::string& sTitle) {
    // Example: "1024-blocks" gives 1024. A title without a dash, with another suffix, or with a
    // non-number or 0 before the dash gives 512.
    const size_t dash = sTitle.find('-');
    unsigned long long size = 0;
    if (dash == std::string::npos || !SameText(sTitle.substr(dash), "-blocks") ||
        !TryStrToUInt64(sTitle.substr(0, dash), size) || size == 0)
        return 512;
    return size;
}

// A column's count converted to 512-byte blocks; text that is not a number gives 0.
uint64_t Blocks(const std::vector<std::string>& row, size_t column, uint64_t blockSize) {
    unsigned long long count = 0;
    if (column >= row.size() || !TryStrToUInt64(Trim(row[column]), count))
        return 0;
    // The product is taken in 128 bits, so a large count cannot overflow before the division: 1000
    // blocks of 1024 bytes give 2000. A result beyond 64 bits is clamped to the largest value.
    const TUInt128 blocks = static_cast<TUInt128>(count) * blockSize / 512;
    return blocks > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                         : static_cast<uint64_t>(blocks);
}

std::string Cell(const std::vector<std::string>& row, size_t column) {
    return column < row.size() ? row[column] : std::string();
}

} // namespace

namespace TDiskFree {

TDiskFreeData ParseDiskFreeOutput(const std::string& sOutput) {
    TDiskFreeData data;
    if (sOutput.empty())
        return data;
    const std::vector<std::string> lines = TShell::StringLinesToStringList(sOutput);
    if (lines.empty())
        return data;
    // Any non-empty output counts as read, even a header with no rows. Row 0 is the header and is
    // skipped below.
    data.bReadSuccess = true;
    const TColumns rows = TShell::StringListToColumns(lines, true);
    const std::vector<std::string>& header = rows.front();
    if (header.size() != cDfColumns)
        TNotifier::Show(TNoticeKind::nkWarning, "OS X df command appears to be different as it returns " +
                                                    std::to_string(header.size()) + " columns instead of 6.");
    const uint64_t blockSize = BlockSizeOfTitle(Cell(header, 1));
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];
        TDiskFreeItem item;
        item.NodeName = Cell(row, 0);
        item.Size = Blocks(row, 1, blockSize);
        item.Used = Blocks(row, 2, blockSize);
        item.Available = Blocks(row, 3, blockSize);
        item.mountPoint = Cell(row, 5);
        data.mounts.push_back(std::move(item));
    }
    return data;
}

TDiskFreeData Read() {
    std::string output;
    // When the tool is missing, output stays empty and the parse returns a result with
    // bReadSuccess false.
    if (FileExists(sDfPath))
        // The header is read by its words, so it must not come translated; names stay UTF-8.
        TShell::RunScriptWithEnvironment(sDfPath, {"-P"}, {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}}, output,
                                         ToolLimits(TTool::tlDf));
    else
        TNotifier::Show(TNoticeKind::nkWarning, "File " + sDfPath + " does not exist.");
    return ParseDiskFreeOutput(output);
}

TDiskFreeItem ItemForMountPoint(const std::string& sMount, const TDiskFreeList& mounts) {
    if (sMount.empty())
        return {};
    // Searched from the back, so when several rows share a mount point the last one listed wins.
    const auto it = std::find_if(mounts.rbegin(), mounts.rend(),
                                 [&](const TDiskFreeItem& r) { return r.mountPoint == sMount; });
    return it == mounts.rend() ? TDiskFreeItem{} : *it;
}

std::string humanReadableDiskSize(uint64_t Size) {
    // Halving turns 512-byte blocks into kilobytes: 2000 blocks give 1000.
    return humanReadableKiloBytes(Size / 2);
}

} // namespace TDiskFree
