#include "desktop/archive/JobRowFollow.h"

#include <algorithm>

namespace {

int RowOf(const std::vector<int>& ids, int iID) {
    const auto found = std::find(ids.begin(), ids.end(), iID);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

} // namespace

void TJobRowFollow::Reset(const std::vector<int>& shownIDs, int iRunID) {
    m_bUserChose = false;
    Remember(shownIDs, iRunID > 0 ? RowOf(shownIDs, iRunID) : -1);
}

int TJobRowFollow::RowToSelect(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs,
                               int iRunID) {
    const int row = JobRow(beforeIDs, afterIDs, iRunID);
    const bool bAppearedOrMoved =
        row >= 0 && (afterIDs[static_cast<size_t>(row)] != m_iJobID || row != m_iJobRow);
    Remember(afterIDs, row);
    return bAppearedOrMoved && !m_bUserChose ? row : -1;
}

int TJobRowFollow::JobRow(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs, int iRunID) {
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

void TJobRowFollow::Remember(const std::vector<int>& ids, int iRow) {
    m_iJobRow = iRow;
    m_iJobID = iRow >= 0 ? ids[static_cast<size_t>(iRow)] : -1;
}
