/*
 * Holds the schedules the grid shows, the row the controls describe and the target of the last
 * shown schedule. It decides when a row or the window is written through addtoSchedulesList and
 * updateSchedule. ChangeRow saves the row left only when the controls differ from how that
 * schedule would read back, and Delete picks what is shown next. Show must come before entryUpdate
 * for a row, because entryUpdate falls back on the target Show remembered.
 */
#include "desktop/schedules/ScheduleEditor.h"

#include "schedules/VMBackupSchedulesReader.h"
#include "util/StringUtil.h"

#include <algorithm>

using namespace TVMBackupSchedulesReader;

bool IsSavableScheduleName(const std::string& sName) {
    return !HasLineBreak(sName);
}

bool TScheduleEditor::TargetOffered(const std::string& sTarget) const {
    // The empty target is the "default" item, which is offered even when no other target exists.
    return sTarget.empty() || std::find(m_targets.begin(), m_targets.end(), sTarget) != m_targets.end();
}

bool TScheduleEditor::Load(const TVMBackupSchedulesList& read) {
    m_lastRow = -1;
    if (!read.FileExists)
        return false;
    m_schedules = read.Schedule;
    return true;
}

std::string TScheduleEditor::ScheduleIDOfRow(int iRow) const {
    if (iRow < 0 || iRow >= static_cast<int>(m_schedules.size()))
        return "";
    return m_schedules[iRow].ScheduleID;
}

void TScheduleEditor::Show(const TScheduleItem& item, TScheduleControls& controls) {
    m_shownTarget = item.sTarget;
    entryDisplay(item, TargetOffered(item.sTarget), controls);
}

TScheduleItem TScheduleEditor::entryUpdate(const TScheduleControls& controls,
                                           const std::string& sScheduleID) const {
    return ::entryUpdate(controls, sScheduleID, m_shownTarget);
}

TScheduleItem TScheduleEditor::AsShown(const TScheduleItem& item) const {
    TScheduleControls controls;
    entryDisplay(item, TargetOffered(item.sTarget), controls);
    // Using item.sTarget as the kept target makes a target that is not offered read back
    // unchanged, so on its own it never counts as an edit.
    return ::entryUpdate(controls, item.ScheduleID, item.sTarget);
}

TScheduleEditor::TRowChange TScheduleEditor::ChangeRow(int iRow, const TScheduleControls& controls) {
    TRowChange change;
    const int count = static_cast<int>(m_schedules.size());
    if (count == 0 || iRow < 0 || iRow >= count)
        return change;
    const int left = m_lastRow;
    // Selecting another column of the current row also ends here.
    if (left == iRow)
        return change;
    change.bShow = true;
    // Set before the save, so the new row stays current even when the save is refused or nothing
    // changed.
    m_lastRow = iRow;
    // Right after Load m_lastRow is -1, so the first selection shows its row without saving
    // anything.
    if (left < 0 || left >= count)
        return change;

    TScheduleItem& saved = m_schedules[left];
    std::string id = saved.ScheduleID;
    const std::string name = Trim(controls.sName);
    if (!IsSavableScheduleName(name)) {
        change.bRefused = true;
        return change;
    }
    if (id.empty() && !name.empty())
        id = addtoSchedulesList(name);
    // A new row whose name is still empty gets no identifier and stays unsaved.
    if (id.empty())
        return change;
    const TScheduleItem item = entryUpdate(controls, id);
    // Comparing against AsShown keeps clamped numbers and fields the kind does not use from
    // counting as a change.
    if (!HasScheduleItemChanged(AsShown(saved), item))
        return change;
    updateSchedule(id, item);
    saved = item;
    change.iRewrittenRow = left;
    return change;
}

int TScheduleEditor::Append(const TScheduleItem& empty) {
    m_schedules.push_back(empty);
    return static_cast<int>(m_schedules.size()) - 1;
}

TScheduleEditor::TDeletion TScheduleEditor::Delete(int iRow, const TScheduleItem& empty) {
    TDeletion deletion;
    const int count = static_cast<int>(m_schedules.size());
    if (iRow < 0 || iRow >= count)
        return deletion;
    // A row that was never saved has no identifier and only leaves the list.
    if (!m_schedules[iRow].ScheduleID.empty())
        removefromSchedulesList(m_schedules[iRow].ScheduleID);
    m_schedules.erase(m_schedules.begin() + iRow);
    deletion.bDeleted = true;
    if (iRow == 0) {
        deletion.shown = m_schedules.empty() ? empty : m_schedules.front();
        deletion.iSelectRow = m_schedules.empty() ? -1 : 0;
    } else if (iRow == count - 1) {
        // The row above becomes current without saving: the edits of the deleted row are dropped.
        m_lastRow = iRow - 1;
        deletion.shown = m_schedules[iRow - 1];
        deletion.iSelectRow = iRow - 1;
    } else {
        // A middle row: the row below moves up into iRow and is shown; with five rows, deleting
        // row 2 shows and selects the former row 3. m_lastRow is not changed.
        deletion.shown = m_schedules[iRow];
        deletion.iSelectRow = iRow;
    }
    return deletion;
}

TScheduleEditor::TSave TScheduleEditor::SaveByName(const TScheduleControls& controls) {
    // Only while the controls show a schedule of the list: after the last one was deleted, or with an
    // empty file, they hold nothing to save.
    if (m_lastRow < 0 || m_lastRow >= static_cast<int>(m_schedules.size()))
        return TSave::svNothing;
    const std::string name = Trim(controls.sName);
    if (name.empty())
        return TSave::svNothing;
    if (!IsSavableScheduleName(name))
        return TSave::svRefused;
    // The shown schedule keeps its own identifier while its name is unchanged, even when another schedule
    // has the same name; a new name saves under the schedule of that name, or a new one.
    const TScheduleItem& shown = m_schedules[m_lastRow];
    const bool ownName = !shown.ScheduleID.empty() && Trim(shown.Description) == name;
    const std::string id = ownName ? shown.ScheduleID : addtoSchedulesList(name);
    if (id.empty())
        return TSave::svNothing;
    // Unlike ChangeRow, this writes without comparing and leaves m_schedules as it was.
    updateSchedule(id, entryUpdate(controls, id));
    return TSave::svSaved;
}
