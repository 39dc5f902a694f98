// The schedule editor in its other states: a monthly schedule chosen, and as the jobs window opens it to
// pick a schedule.
#include "testbed/screenshots/Shots.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/base/LongLivedWindow.h"

#include <QTableWidget>

namespace {

QWidget* ShowEditorAtRow(int iRow) {
    TLongLivedWindow* editor = WindowForType(C_frmVMBackupSchedules);
    editor->move(0, 0);
    editor->ShowWindow();
    editor->findChild<QTableWidget*>(QStringLiteral("ScheduleGrid"))->setCurrentCell(iRow, 0);
    return editor;
}

QWidget* ShowEditorForLookup() {
    TLongLivedWindow* jobs = WindowForType(C_frmVMBackupJobs);
    jobs->move(0, 0);
    jobs->MoveTo(C_frmVMBackupSchedules);
    return WindowForType(C_frmVMBackupSchedules);
}

const TRegisterShot cScheduleShots[] = {
    TRegisterShot(
        {"10-BackupSchedulesMonth", [] { return ShowEditorAtRow(1); }, [](QWidget* w) { w->hide(); }}),
    TRegisterShot({"11-BackupSchedulesLookup", ShowEditorForLookup, [](QWidget* w) { w->hide(); }}),
};

} // namespace
