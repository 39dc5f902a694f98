/*
 * Builds and runs the main window. The constructor builds the menu first and then the controls,
 * shifted down by the menu bar's height when that bar sits inside the window. Each show reads the
 * stored switch, the last backup status and the jobs file; Switch1Switch then sets the label, the
 * warning and FBackupEnabled. JobListBoxChange reads FBackupEnabled to write the next-backup line
 * for the selected machine, so it must run after Switch1Switch whenever the switch changes.
 * FormHide and Quit write the switch back to the settings.
 */
#include "desktop/mainwindow/VMBackupStartfrm.h"

#include "db/AppDBSystem.h"
#include "desktop/mainwindow/Aboutfrm.h"
#include "desktop/mainwindow/MainWindowText.h"
#include "desktop/mainwindow/SupportBundle.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/services/UpdateCheck.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/Pictures.h"
#include "desktop/widgets/ToggleSwitch.h"
#include "desktop/widgets/WarningStrip.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "jobs/JobNextRun.h"
#include "jobs/VMBackupJobsReader.h"
#include "platform/EndOfProgram.h"
#include "platform/ServiceDaemon.h"
#include "settingsfiles/ZRSettings.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// The height of every row, headers and machines alike; setUniformItemSizes relies on all of them
// matching.
constexpr int cListRowHeight = 30;
// The role of a list item that holds the machine's .vmx path.
constexpr int cVmxRole = Qt::UserRole;

QListWidgetItem* GroupHeader(const QString& sText) {
    auto* header = new QListWidgetItem(sText);
    // A header is enabled but not selectable, so it never becomes the selection that
    // JobListBoxChange reads.
    header->setFlags(Qt::ItemIsEnabled);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setSizeHint(QSize(0, cListRowHeight));
    header->setData(Qt::AccessibleDescriptionRole, QStringLiteral("header"));
    return header;
}

} // namespace

TfrmVMBackupStart::TfrmVMBackupStart()
    : TLongLivedWindow(C_frmVMBackupHome, "frmVMBackupStart",
                       QStringLiteral("Tolvane - Backups of your virtual machines, on your schedule")) {
    // The menu must exist before the controls, because their top offset comes from its height.
    BuildMenu();
    // Where the system has one menu bar for the application it takes no room in the window.
    BuildControls(m_menuBar->isNativeMenuBar() ? 0 : m_menuBar->sizeHint().height());
}

void TfrmVMBackupStart::BuildMenu() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("FileMainMenuItem"));
    AddMenuItem(file, "macAboutMenuItem", QStringLiteral("About Tolvane"), "AboutMenuItemClick",
                [this] { AboutMenuItemClick(); });
    AddDivider(file, "macFileDivider1");
    AddMenuItem(file, "macUpdateCheckMenuItem", QStringLiteral("Check for Updates"),
                "UpdateCheckMenuItemClick", [this] { UpdateCheckMenuItemClick(); });
    AddDivider(file, "macFileDivider2");
    QAction* quit = AddMenuItem(file, "macExitMenuItem", QStringLiteral("Quit Tolvane"), "ExitMenuItemClick",
                                [this] { ExitMenuItemClick(); });
    // Ctrl+Q here; Qt shows it as Command+Q where the system has that key.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* help = m_menuBar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("HelpMainMenuItem"));
    AddMenuItem(help, "macTolvaneHelpMenuItem", QStringLiteral("Tolvane Help"), "TolvaneHelpMenuItemClick",
                [this] { TolvaneHelpMenuItemClick(); });
    AddMenuItem(help, "macHomeMenuItem", QStringLiteral("Open Tolvane Website"), "HomeMenuItemClick",
                [this] { HomeMenuItemClick(); });
    AddMenuItem(help, "macSupportForumMenuItem", QStringLiteral("Support Forum"), "SupportForumMenuItemClick",
                [this] { SupportForumMenuItemClick(); });
    AddDivider(help, "macHelpDivider");
    AddMenuItem(help, "macSupportBundleMenuItem", QStringLiteral("Create Support Bundle"),
                "SupportBundleMenuItemClick", [this] { SupportBundleMenuItemClick(); });
    // The bar spans the whole client width at the window's top edge.
    m_menuBar->setGeometry(0, 0, cClientWidth, m_menuBar->sizeHint().height());
}

QAction* TfrmVMBackupStart::AddMenuItem(QMenu* menu, const char* sName, const QString& sText,
                                        const char* sHandler, std::function<void()> handler) {
    QAction* action = menu->addAction(sText);
    action->setObjectName(QString::fromLatin1(sName));
    // The item is a child of the window, so tests and style sheets find it by its name.
    action->setParent(this);
    // Each item's handler runs guarded under the name built from sHandler.
    connect(action, &QAction::triggered, this, GuardedSlot(HandlerName(sHandler), std::move(handler)));
    return action;
}

void TfrmVMBackupStart::AddDivider(QMenu* menu, const char* sName) {
    QAction* divider = menu->addSeparator();
    divider->setObjectName(QString::fromLatin1(sName));
    // Dividers are given the window as their parent too, just like the menu items.
    divider->setParent(this);
}

void TfrmVMBackupStart::BuildControls(int iTop) {
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("Image1"));
    // Every control above the warning strip is offset by iTop; with a 24-pixel menu bar the logo's
    // top is at 48.
    m_logo->setGeometry(24, iTop + 24, 96, 96);
    m_logo->setPixmap(LoadPicture("Logo.png"));
    m_logo->setScaledContents(true);

    m_switch = new TToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("Switch1"));
    m_switch->setAccessibleName(tr("Scheduled backup"));
    m_switch->setGeometry(144, iTop + 28, 48, 26);
    connect(m_switch, &QAbstractButton::toggled, this,
            GuardedSlot(HandlerName("Switch1Switch"), [this] { Switch1Switch(); }));

    m_switchLabel = new QLabel(QStringLiteral("Scheduled backup is Disabled"), this);
    m_switchLabel->setObjectName(QStringLiteral("BackupEnabledLabel"));
    m_switchLabel->setGeometry(204, iTop + 26, 412, 30);

    // Placeholder text only; DisplayLastBackupStatus replaces it at every show.
    m_lastBackup = new QLabel(QStringLiteral("Last backup at 00/00/0000 Success"), this);
    m_lastBackup->setObjectName(QStringLiteral("LastBackupLabel"));
    m_lastBackup->setGeometry(144, iTop + 66, 472, 40);
    m_lastBackup->setWordWrap(true);
    // Plain text, so a machine name or a stored time that contains "<" is not taken as markup.
    m_lastBackup->setTextFormat(Qt::PlainText);

    // This text stays until a machine is selected, because JobListBoxChange returns early when
    // nothing is selected.
    m_nextBackup = new QLabel(QStringLiteral("Next Backup: unscheduled"), this);
    m_nextBackup->setObjectName(QStringLiteral("NextBackupLabel"));
    m_nextBackup->setGeometry(144, iTop + 108, 472, 40);
    m_nextBackup->setWordWrap(true);
    m_nextBackup->setTextFormat(Qt::PlainText);

    m_jobList = new QListWidget(this);
    m_jobList->setObjectName(QStringLiteral("JobListBox"));
    // The list always ends at y = 440: it is 276 high with no menu offset and 252 with an offset
    // of 24.
    m_jobList->setGeometry(24, iTop + 164, 592, 440 - (iTop + 164));
    m_jobList->setAlternatingRowColors(true);
    // Every row is 30 high, the header too: the list need not measure each one.
    m_jobList->setUniformItemSizes(true);
    // Only one row can be selected, so the first selected item that JobListBoxChange takes is the
    // only one.
    m_jobList->setSelectionMode(QAbstractItemView::SingleSelection);
    // This header stays only while no jobs file has been read; FillListBoxFromFile clears it away.
    m_jobList->addItem(GroupHeader(QStringLiteral("Scheduled Backups")));
    connect(m_jobList, &QListWidget::itemSelectionChanged, this,
            GuardedSlot(HandlerName("JobListBoxChange"), [this] { JobListBoxChange(); }));

    // The strip and the Options button use fixed positions and are not shifted by iTop.
    m_warning = new TWarningStrip(this, "oNoDaemonWarningText", QRect(24, 452, 488, 36),
                                  "oNoDaemonWarningLbl", QRect(12, 0, 470, 36),
                                  QStringLiteral("The service to manage your backup has not been installed"));

    auto* options = new QPushButton(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("ShowAllBtn"));
    options->setGeometry(528, 456, 88, 28);
    OnClick(options, "ShowAllBtnClick", [this] { ShowAllBtnClick(); });
}

void TfrmVMBackupStart::FormShow() {
    // The warning starts hidden; Switch1Switch below shows it again when it is needed.
    m_warning->hide();
    FBackupEnabled = TZRSettings::Read().Main.backupEnabled;
    {
        // The blocker keeps setChecked from firing toggled; Switch1Switch is called once,
        // explicitly, just below.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(FBackupEnabled);
    }
    // The label and the warning follow the switch at every show, changed or not.
    Switch1Switch();
    // Kept in FLastJob for DisplayLastBackupStatus.
    FLastJob = TAppDB::readLastBackupStatus();
    DisplayLastBackupStatus();
    FillListBoxFromFile();
}

void TfrmVMBackupStart::FormHide() {
    // The switch is stored only here and on Quit.
    TZRSettings::changeBackupState(m_switch->isChecked());
}

void TfrmVMBackupStart::Switch1Switch() {
    // Whether the service file exists is checked again at every toggle and every show, so a newly
    // installed service is picked up.
    const TSwitchState state = SwitchStateFor(m_switch->isChecked(), ServiceDaemonFileExists());
    m_warning->setVisible(state.bShowNoServiceWarning);
    // True only when the switch is on and the service is installed; JobListBoxChange reads it.
    FBackupEnabled = state.bBackupEnabled;
    m_switchLabel->setText(ToQString(state.sLabel));
    // Rewrites the next-backup line for the current selection under the new switch state.
    JobListBoxChange();
}

void TfrmVMBackupStart::JobListBoxChange() {
    const QList<QListWidgetItem*> selected = m_jobList->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string vmx = ToStdString(selected.front()->data(cVmxRole).toString());
    // An empty path gives a default time, and NextBackupText then answers "not scheduled", or
    // "disabled" when backups are off, without looking at that time.
    const TDateTime next = vmx.empty() ? TDateTime{} : TVMBackupJobsReader::NextJobDateTimeForVmx(vmx);
    m_nextBackup->setText(ToQString(NextBackupText(FBackupEnabled, vmx, next)));
}

void TfrmVMBackupStart::FillListBoxFromFile() {
    // The parsed jobs are kept in FJobList after this call.
    FJobList = TVMBackupJobsReader::ReadJobs();
    // Without a jobs file the list is left exactly as it was.
    if (!FJobList.FileExists)
        return;
    m_jobList->clear();
    // A jobs file with no jobs leaves the list empty, without even a header.
    if (FJobList.Job.empty())
        return;
    // Under its header come the active machines, in file order.
    m_jobList->addItem(GroupHeader(QStringLiteral("Active Backups")));
    for (const TActiveBackup& machine : ActiveBackups(FJobList.Job)) {
        // A machine whose configuration cannot be read shows as a blank row, but it still carries
        // its path.
        auto* item = new QListWidgetItem(ToQString(machine.sName));
        item->setData(cVmxRole, ToQString(machine.sVmx));
        item->setSizeHint(QSize(0, cListRowHeight));
        m_jobList->addItem(item);
    }
}

void TfrmVMBackupStart::DisplayLastBackupStatus() {
    m_lastBackup->setText(ToQString(LastBackupText(FLastJob)));
}

void TfrmVMBackupStart::ShowAllBtnClick() {
    // Hands navigation to the Options window.
    MoveTo(C_frmVMOptions);
}

void TfrmVMBackupStart::AboutMenuItemClick() {
    // The dialog lives on the stack: exec() shows it modally, and it is freed when this method
    // returns.
    TfrmAbout about(this);
    about.exec();
}

void TfrmVMBackupStart::UpdateCheckMenuItemClick() {
    TUpdateCheck check;
    // The result of HasNewVersion is not used here.
    check.HasNewVersion();
}

void TfrmVMBackupStart::ExitMenuItemClick() {
    // FormHide is called directly, so the switch is stored before the application stops.
    FormHide();
    StopApplication();
}

void TfrmVMBackupStart::TolvaneHelpMenuItemClick() {
    OpenExternal(ProductPage("/documentation/"));
}

void TfrmVMBackupStart::HomeMenuItemClick() {
    OpenExternal(ProductPage("/"));
}

void TfrmVMBackupStart::SupportForumMenuItemClick() {
    OpenExternal(ProductForum());
}

void TfrmVMBackupStart::SupportBundleMenuItemClick() {
    // The script runs to completion before the message shows, so the window waits for it.
    TMessageDialogs::Information(CreateSupportBundle());
}
