#include "desktop/archive/JobRowFollow.h"

#include <algorithm>

namespace {

int RowOf(const std::vector<int>& ids, int iID) {
    const auto found = std::find(ids.begin(), ids.end(), iID);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

int JobRow(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs, int iRunID) {
    if (iRunID > 0) {
        const int row = RowOf(afterIDs, iRunID);
        if (row >= 0)
            return row;
    }
    // The grid lists the newest first: the first archive that is new is the newest.
    for (size_t row = 0; row < afterIDs.size(); ++row)
        if (afterIDs[row] > 0 && RowOf(beforeIDs, afterIDs[row]) < 0)
            return static_cast<int>(row);
    return -1;
}

} // namespace

int TJobRowFollow::RowToSelect(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs,
                               int iRunID) const {
    if (m_bUserChose)
        return -1;
    const int row = JobRow(beforeIDs, afterIDs, iRunID);
    if (row < 0)
        return -1;
    // Appeared (not listed before) or moved (listed at another row).
    return RowOf(beforeIDs, afterIDs[static_cast<size_t>(row)]) != row ? row : -1;
}
