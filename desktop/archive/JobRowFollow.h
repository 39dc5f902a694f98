#pragma once

#include <vector>

// Which grid row the archive window selects for the user while a job runs: until the user picks a row
// after the window is shown, the job's row becomes the selected one each time it appears or moves, so
// that Restore or Delete pressed next acts on the archive the job works on (the backup just made), not on
// the one that happened to be newest when the window opened. A row the user picked stays theirs.
class TJobRowFollow {
public:
    // The window was shown with these archives (grid order) and this running job (-1: none); what is
    // listed now is the starting point, the window's own first selection stands.
    void Reset(const std::vector<int>& shownIDs, int iRunID);
    // The user picked a row (mouse or keys): from now on the selection is theirs.
    void UserChose() { m_bUserChose = true; }
    bool UserHasChosen() const { return m_bUserChose; }

    // After the grid was read again: the row to select, or -1 to leave the selection as it is. The job's
    // row is that of the running job's archive; when none is listed, the newest archive that was not
    // listed before (a job that began and ended between two looks).
    int RowToSelect(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs, int iRunID);

private:
    static int JobRow(const std::vector<int>& beforeIDs, const std::vector<int>& afterIDs, int iRunID);
    void Remember(const std::vector<int>& ids, int iRow);

    bool m_bUserChose = false;
    // The archive and row of the job's row at the last look; -1 when none was found.
    int m_iJobID = -1;
    int m_iJobRow = -1;
};
