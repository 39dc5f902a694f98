#pragma once

#include "db/AppDBBackupTargets.h"
#include "desktop/schedules/ScheduleControls.h"
#include "types/ScheduleTypes.h"

#include <optional>
#include <string>

// The decisions of the schedule editor: which schedules the grid shows, which row the controls hold,
// what leaving a row or the window saves, what a deletion shows next. It saves through the schedule
// operations of the core, which keep "schedules.ini" and the Schedules rows in step. The window only shows
// what it is told and hands over its controls.
class TScheduleEditor {
public:
    enum class TSave { svNothing, svSaved, svRefused };

    struct TRowChange {
        // Put Schedules()[iRow] into the controls.
        bool bShow = false;
        // The row that was saved and must be written again; -1 for none.
        int iRewrittenRow = -1;
        // The row left has a name the file cannot hold; it was not saved.
        bool bRefused = false;
    };

    struct TDeletion {
        bool bDeleted = false;
        // What the controls show next; nothing when they keep what they show.
        std::optional<TScheduleItem> shown;
        // The grid row to select; -1 for none.
        int iSelectRow = -1;
    };

    // The backup targets offered besides the default one, in their stored order.
    void SetTargets(TTarget targets) { m_targets = std::move(targets); }
    const TTarget& Targets() const { return m_targets; }
    bool TargetOffered(const std::string& sTarget) const;

    // Loads the schedules read from the file; with the file still missing the list keeps what it held.
    // Either way no row is current afterwards.
    bool Load(const TVMBackupSchedulesList& read);
    const TScheduleList& Schedules() const { return m_schedules; }
    int CurrentRow() const { return m_lastRow; }
    // The identifier of a row's schedule; empty for a row outside the list or one not saved yet.
    std::string ScheduleIDOfRow(int iRow) const;

    // Makes row iRow current. The row left is saved when its values differ from what it holds; a new row
    // is saved only once it has a name, under the schedule of that name.
    TRowChange ChangeRow(int iRow, const TScheduleControls& controls);
    // Appends an empty schedule ("+") and returns its row.
    int Append(const TScheduleItem& empty);
    // Deletes a row ("-"); a saved schedule leaves the file and its row is marked deleted.
    TDeletion Delete(int iRow, const TScheduleItem& empty);
    // Leaving the window: saves the controls under the schedule of their name, a new one for a new name.
    TSave SaveByName(const TScheduleControls& controls);

    // Puts a schedule into the controls and remembers its target, which is kept while no target is chosen.
    void Show(const TScheduleItem& item, TScheduleControls& controls);
    // The schedule the controls describe for the current row.
    TScheduleItem entryUpdate(const TScheduleControls& controls, const std::string& sScheduleID) const;

private:
    // The schedule as the controls give it back after showing it: fields its kind does not use drop out.
    TScheduleItem AsShown(const TScheduleItem& item) const;

    TScheduleList m_schedules;
    TTarget m_targets;
    int m_lastRow = -1;
    std::string m_shownTarget;
};

// A schedule name must stay on one line of "schedules.ini".
bool IsSavableScheduleName(const std::string& sName);
