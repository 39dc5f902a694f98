#include "shell/ToolLimits.h"

#include <algorithm>
#include <atomic>

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr size_t cKiB = 1024;
constexpr size_t cMiB = 1024 * cKiB;

std::atomic<long long> g_capMs{0};

// Bytes: many times what the tool prints in the largest real case. Time: what the slowest real case
// needs, with room; a hung or stopped program is ended there instead of holding the caller for ever.
TRunLimits TableRow(TTool tool) {
    switch (tool) {
    case TTool::tlVmrunQuery:
        // One line per running machine or snapshot, a path at most 4 KiB: 1 MiB holds hundreds. Fusion
        // may first start its service.
        return {cMiB, minutes(5)};
    case TTool::tlVmrunSnapshot:
        // Prints an error line at most; writing the memory of a large running machine takes minutes.
        return {64 * cKiB, hours(1)};
    case TTool::tlVmrunDeleteSnapshot:
        // Consolidates every change made while the backup ran, which may have lasted hours.
        return {64 * cKiB, hours(2)};
    case TTool::tlZip:
        // Only a dot per hundredth of the input is printed (a few hundred bytes). A large archive
        // legitimately runs for hours, so the guard is 30 minutes without a dot (a hundredth of 3.6 TB
        // at 20 MB/s) within a day.
        return {cMiB, hours(24), minutes(30)};
    case TTool::tlUnzipMember:
        // A few lines per member; a disk of hundreds of GB unpacks without any output for hours.
        return {cMiB, hours(24)};
    case TTool::tlUnzipListing:
        // About 70 bytes plus the name per member: 16 MiB lists far more members than an archive holds.
        return {16 * cMiB, minutes(10)};
    case TTool::tlUnzipToMemory:
        return {0, minutes(10)};
    case TTool::tlId:
    case TTool::tlChmod:
        // One short line; an account lookup over the network may be slow.
        return {64 * cKiB, minutes(1)};
    case TTool::tlCp:
        return {64 * cKiB, minutes(10)};
    case TTool::tlDf:
    case TTool::tlMount:
        // One line per mount, thousands on a host with containers; a dead network mount may hang.
        return {4 * cMiB, minutes(2)};
    case TTool::tlServiceControl:
        // Stopping the worker waits for the service manager's own stop timeout (90 s by default).
        return {64 * cKiB, minutes(5)};
    case TTool::tlHostIdScript:
        return {64 * cKiB, minutes(2)};
    case TTool::tlSupportBundle:
        // Gathers logs into an archive and prints its path.
        return {cMiB, minutes(30)};
    case TTool::tlAppearance:
        return {64 * cKiB, seconds(30)};
    case TTool::tlOther:
        break;
    }
    // What nothing names: a bound still, wide enough for a tool whose output is not yet known.
    return {16 * cMiB, minutes(10)};
}

} // namespace

TRunLimits ToolLimits(TTool tool) {
    TRunLimits limits = TableRow(tool);
    if (const milliseconds cap{g_capMs.load()}; cap.count() > 0) {
        limits.timeLimit = std::min(limits.timeLimit, cap);
        if (limits.quietLimit.count() > 0)
            limits.quietLimit = std::min(limits.quietLimit, cap);
    }
    return limits;
}

void CapToolTimeLimits(std::chrono::milliseconds cap) {
    g_capMs = cap.count();
}
