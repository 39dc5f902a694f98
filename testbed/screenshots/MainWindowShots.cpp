// The About window, the main window with a machine selected, the activity log's details and the other
// tabs of the e-mail settings.
#include "testbed/screenshots/Shots.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/base/LongLivedWindow.h"
#include "desktop/mainwindow/Aboutfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <functional>

namespace {

// Every shot of this file places its window at 0,0 before it is shown.
TLongLivedWindow* ShowAtCorner(TfrmType type) {
    TLongLivedWindow* window = WindowForType(type);
    window->move(0, 0);
    window->ShowWindow();
    return window;
}

// Finds a child by object name. It yields null when no child of type T has that name, and the
// callers dereference the result unchecked.
template <class T> T* Control(QWidget* window, const char* sName) {
    return window->findChild<T*>(QString::fromLatin1(sName));
}

// A long-lived window in another state than its first show: set brings it there, reset back.
TShot WindowStateShot(const char* sName, TfrmType type, std::function<void(QWidget*)> set,
                      std::function<void(QWidget*)> reset = {}) {
    // type, set and reset are captured by value, so the shot keeps them after this returns. The
    // done step runs reset before hiding, so the window is back in its first state for later
    // shots.
    return {sName,
            [type, set]() -> QWidget* {
                TLongLivedWindow* window = ShowAtCorner(type);
                set(window);
                return window;
            },
            [reset](QWidget* window) {
                // An empty reset, the default, is skipped.
                if (reset)
                    reset(window);
                window->hide();
            }};
}

// Tab indexes count from 0: "13-EmailServer" opens tab 1 and "14-EmailMessageDetails" tab 2, and
// reset returns to tab 0.
TShot EmailTabShot(const char* sName, int iTab) {
    return WindowStateShot(
        sName, C_frmVMBackupEmailSettings,
        [iTab](QWidget* window) { Control<QTabWidget>(window, "Settings_TD")->setCurrentIndex(iTab); },
        [](QWidget* window) { Control<QTabWidget>(window, "Settings_TD")->setCurrentIndex(0); });
}

const TRegisterShot cShots[] = {
    TRegisterShot({"10-About",
                   []() -> QWidget* {
                       // The About window is created as a child of the start window for each shot
                       // and deleted by its done step.
                       auto* about = new TfrmAbout(frmVMBackupStart);
                       about->move(40, 40);
                       about->show();
                       return about;
                   },
                   [](QWidget* about) { delete about; }}),
    TRegisterShot(WindowStateShot(
        "11-MainWindowNextBackup", C_frmVMBackupHome,
        [](QWidget* window) { Control<QListWidget>(window, "JobListBox")->setCurrentRow(1); })),
    TRegisterShot(WindowStateShot(
        "12-ActivityLogDetails", C_frmVMBackupLog,
        [](QWidget* window) { Control<QComboBox>(window, "LogDetailCombo")->setCurrentIndex(1); })),
    TRegisterShot(EmailTabShot("13-EmailServer", 1)),
    TRegisterShot(EmailTabShot("14-EmailMessageDetails", 2)),
};

} // namespace
