#pragma once

#include <vector>

// Which grid row the archive window selects for the user while jobs run: until the user picks a row after
// the window is shown, the job's row becomes the selected one when it appears or moves, so that Restore or
// Delete pressed next acts on the archive the job made (the backup just started), not on the one that
// happened to be newest when the window opened. A row the user picked stays theirs.
class TJobRowFollow {
public:
    // The window is shown: the user has picked nothing yet.
    void Reset() { m_bUserChose = false; }
    // The user picked a row (mouse or keys): from now on the selection is theirs.
    void UserChose() { m_bUserChose = true; }
    bool UserHasChosen() const { return m_bUserChose; }

    // After the grid was read again (identifiers in grid order before and after): the row to select, or -1
    // to leave the selection as it is. The job's row is that of the running job's archive (iRunID, -1 when
    // none runs); when that is not listed, the newest archive that was not listed before (a job that began
    // and ended between two looks).
    int RowToSelect(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs, int iRunID) const;

private:
    bool m_bUserChose = false;
};
