// The long-lived windows, each shown as a move from another window would show it.
#include "testbed/screenshots/Shots.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/base/LongLivedWindow.h"

namespace {

// Builds a shot that fetches the window the registry holds for the type, moves it to the top-left
// corner and shows it through ShowWindow. The hide step only hides the window and never deletes
// it, so the registry's window remains for the next shot of the same type.
TShot WindowShot(const char* sName, TfrmType type) {
    return {sName,
            [type]() -> QWidget* {
                TLongLivedWindow* window = WindowForType(type);
                window->move(0, 0);
                window->ShowWindow();
                return window;
            },
            [](QWidget* window) { window->hide(); }};
}

// The names skip 06, which the targets window's own shots use.
const TRegisterShot cWindows[] = {
    TRegisterShot(WindowShot("01-MainWindow", C_frmVMBackupHome)),
    TRegisterShot(WindowShot("02-Options", C_frmVMOptions)),
    TRegisterShot(WindowShot("03-SelectionList", C_frmVMSelectionList)),
    TRegisterShot(WindowShot("04-BackupJobs", C_frmVMBackupJobs)),
    TRegisterShot(WindowShot("05-BackupSchedules", C_frmVMBackupSchedules)),
    TRegisterShot(WindowShot("07-BackupArchive", C_frmVMBackupArchive)),
    TRegisterShot(WindowShot("08-ActivityLog", C_frmVMBackupLog)),
    TRegisterShot(WindowShot("09-EmailSettings", C_frmVMBackupEmailSettings)),
};

} // namespace
