// The About window, the main window with a machine selected, the activity log's details and the other
// tabs of the e-mail settings.
#include "Shots.h"

#include "dialogs/Aboutfrm.h"
#include "forms/LongLivedWindow.h"
#include "forms/LongLivedWindows.h"
#include "forms/VMBackupStartfrm.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>

namespace {

TLongLivedWindow* ShowAtCorner(TfrmType type) {
    TLongLivedWindow* window = WindowForType(type);
    window->move(0, 0);
    window->ShowWindow();
    return window;
}

template <class T> T* Control(QWidget* window, const char* sName) {
    return window->findChild<T*>(QString::fromLatin1(sName));
}

TShot EmailTabShot(const char* sName, int iTab) {
    return {sName,
            [iTab]() -> QWidget* {
                TLongLivedWindow* window = ShowAtCorner(C_frmVMBackupEmailSettings);
                Control<QTabWidget>(window, "Settings_TD")->setCurrentIndex(iTab);
                return window;
            },
            [](QWidget* window) {
                Control<QTabWidget>(window, "Settings_TD")->setCurrentIndex(0);
                window->hide();
            }};
}

const TRegisterShot cShots[] = {
    TRegisterShot({"10-About",
                   []() -> QWidget* {
                       auto* about = new TfrmAbout(frmVMBackupStart);
                       about->move(40, 40);
                       about->show();
                       return about;
                   },
                   [](QWidget* about) { delete about; }}),
    TRegisterShot({"11-MainWindowNextBackup",
                   []() -> QWidget* {
                       TLongLivedWindow* window = ShowAtCorner(C_frmVMBackupHome);
                       Control<QListWidget>(window, "JobListBox")->setCurrentRow(1);
                       return window;
                   },
                   [](QWidget* window) { window->hide(); }}),
    TRegisterShot({"12-ActivityLogDetails",
                   []() -> QWidget* {
                       TLongLivedWindow* window = ShowAtCorner(C_frmVMBackupLog);
                       Control<QComboBox>(window, "LogDetailCombo")->setCurrentIndex(1);
                       return window;
                   },
                   [](QWidget* window) { window->hide(); }}),
    TRegisterShot(EmailTabShot("13-EmailServer", 1)),
    TRegisterShot(EmailTabShot("14-EmailMessageDetails", 2)),
};

} // namespace
