#pragma once

#include "db/JobStatus.h"
#include "desktop/base/LongLivedWindow.h"
#include "jobs/JobItem.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class TToggleSwitch;
class TWarningStrip;

// The main window, the first the user sees, opened centred: whether scheduled backups are on, the last
// backup, the machines whose backups are active and, for the one selected, its next backup; "Options"
// leads to the Options window. It carries the application menu (About, update check, quit, help links,
// support bundle). The switch is stored when the window hides and on Quit, not on a close by the title bar.
class TfrmVMBackupStart : public TLongLivedWindow {
    Q_OBJECT
public:
    TfrmVMBackupStart();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void BuildControls(int iTop);
    void BuildMenu();
    QAction* AddMenuItem(QMenu* menu, const char* sName, const QString& sText, const char* sHandler,
                         std::function<void()> handler);
    void AddDivider(QMenu* menu, const char* sName);

    void Switch1Switch();
    void JobListBoxChange();
    void FillListBoxFromFile();
    void DisplayLastBackupStatus();
    void ShowAllBtnClick();
    void AboutMenuItemClick();
    void UpdateCheckMenuItemClick();
    void ExitMenuItemClick();
    void TolvaneHelpMenuItemClick();
    void HomeMenuItemClick();
    void SupportForumMenuItemClick();
    void SupportBundleMenuItemClick();

    TVMBackupJobList FJobList;
    bool FBackupEnabled = false;
    TLastJob FLastJob;

    QMenuBar* m_menuBar = nullptr;
    QLabel* m_logo = nullptr;
    TToggleSwitch* m_switch = nullptr;
    QLabel* m_switchLabel = nullptr;
    QLabel* m_lastBackup = nullptr;
    QLabel* m_nextBackup = nullptr;
    QListWidget* m_jobList = nullptr;
    TWarningStrip* m_warning = nullptr;
};
