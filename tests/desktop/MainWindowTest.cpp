/*
 * Tests the main window: the last backup and next backup lines, the backup switch with the warning
 * about a missing service, when the switch is written to the settings file, the "Active Backups"
 * list read from the jobs file, and the menu bar. The window reads its state when shown, so after
 * changing the database, the jobs file or the schedules a test calls Reshow, which goes to Options
 * and back. Labels, the list and the switch are looked up by object name, and StoredSwitch reads
 * what was written to the settings file.
 */
#include "testbed/SampleMachine.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/TestSupport.h"

#include "db/AppDBSystem.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/widgets/ShownDateTime.h"
#include "jobs/VMBackupJobsReader.h"
#include "platform/ServiceDaemon.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "settingsfiles/ZRSettings.h"
#include "util/StringUtil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class MainWindowTest : public WindowTest {
protected:
    // Out to Options and back Home, as the user brings the main window up again.
    void Reshow() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "AddVMsBtn");
        ASSERT_EQ(Visible(), frmVMBackupStart);
    }
    QString Text(const char* sLabel) const { return Find<QLabel>(frmVMBackupStart, sLabel)->text(); }
    QListWidget* List() const { return Find<QListWidget>(frmVMBackupStart, "JobListBox"); }
    std::vector<std::string> ListTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < List()->count(); ++i)
            texts.push_back(List()->item(i)->text().toStdString());
        return texts;
    }
    void Select(int iRow) { List()->setCurrentRow(iRow); }
    QAbstractButton* Switch() const { return Find<QAbstractButton>(frmVMBackupStart, "Switch1"); }
    bool WarningShown() const { return Find<QFrame>(frmVMBackupStart, "oNoDaemonWarningText")->isVisible(); }
    // Any settings text without "backup.enabled=true", in any letter case, counts as "false",
    // including a missing file entry.
    static std::string StoredSwitch() {
        return LowerCase(ReadFileText(TZRSettings::FilePath())).find("backup.enabled=true") !=
                       std::string::npos
                   ? "true"
                   : "false";
    }
    // The parent folders are made first so the file can be written at the service path inside the
    // sandbox.
    static void InstallService() {
        fs::create_directories(fs::path(ServiceDaemonFilePath()).parent_path());
        WriteFileText(ServiceDaemonFilePath(), "service\n");
    }
    // Writes a sample machine under the sandbox's "Virtual Machines" folder and returns the path
    // it wrote.
    std::string Machine(const std::string& sName) const {
        return StandardSampleMachine(sName).Write(sandbox.Home() + "/Virtual Machines");
    }
    void Trigger(const char* sItem) { Find<QAction>(frmVMBackupStart, sItem)->trigger(); }
};

TEST_F(MainWindowTest, LastBackupLineBeforeAndAfterABackupShowsTheStoredClockTime) {
    EXPECT_EQ(Text("LastBackupLabel"), "Last backup has not run yet.");

    const TDateTime time = EncodeDateTime({2024, 3, 1, 10, 15, 30, 0});
    // Stores a successful backup of "Office Desktop" at the given time.
    TAppDB::updateLastBackupStatus(true, time, "Office Desktop");
    Reshow();
    const QString expected = QString::fromStdString("Last backup at " + ShortDateLongTime(time) +
                                                    " was VM Office Desktop Success");
    EXPECT_EQ(Text("LastBackupLabel"), expected);
    // The stored 10:15:30 must show as 10:15:30.
    EXPECT_TRUE(Text("LastBackupLabel").contains(QStringLiteral("10:15:30"))) << "no time-zone shift";

    TAppDB::updateLastBackupStatus(false, time, "Web Server");
    Reshow();
    EXPECT_TRUE(Text("LastBackupLabel").endsWith(QStringLiteral(" was VM Web Server Failed")));
}

TEST_F(MainWindowTest, SwitchOnWithoutTheServiceSaysDisabledWarnsAndStillStoresOn) {
    // A first start writes the switch on; there is no service file in the sandbox.
    ASSERT_FALSE(ServiceDaemonFileExists());
    EXPECT_TRUE(Switch()->isChecked());
    EXPECT_EQ(Text("BackupEnabledLabel"), "Scheduled backup is Disabled");
    EXPECT_TRUE(WarningShown());
    EXPECT_EQ(Find<QLabel>(frmVMBackupStart, "oNoDaemonWarningLbl")->text(),
              "The service to manage your backup has not been installed");

    // The switch is already stored on after the first start, before any quit.
    Click(frmVMBackupStart, "ShowAllBtn");
    EXPECT_EQ(StoredSwitch(), "true");
    Click(WindowForType(C_frmVMOptions), "AddVMsBtn");
    EXPECT_TRUE(WarningShown()) << "the warning holds at every show";

    // Switched off, the warning goes even though the service is still missing.
    Click(frmVMBackupStart, "Switch1");
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_EQ(Text("BackupEnabledLabel"), "Scheduled backup is Disabled");
    EXPECT_FALSE(WarningShown());

    // Once the service file exists, switching on says Enabled and shows no warning.
    InstallService();
    Click(frmVMBackupStart, "Switch1");
    EXPECT_EQ(Text("BackupEnabledLabel"), "Scheduled backup is Enabled");
    EXPECT_FALSE(WarningShown());
}

TEST_F(MainWindowTest, TheSwitchIsStoredOnQuitButNotOnACloseByTheTitleBar) {
    Click(frmVMBackupStart, "Switch1");
    ASSERT_FALSE(Switch()->isChecked());
    // A close event sent directly, as the title bar's close button sends one.
    QCloseEvent close;
    QApplication::sendEvent(frmVMBackupStart, &close);
    // The close ends the application with 0 but leaves the stored switch on.
    EXPECT_EQ(endings, std::vector<int>{0});
    EXPECT_EQ(StoredSwitch(), "true");

    // Quit from the menu also ends with 0 and writes the switch, now off.
    Trigger("macExitMenuItem");
    EXPECT_EQ(endings, (std::vector<int>{0, 0}));
    EXPECT_EQ(StoredSwitch(), "false");
    EXPECT_EQ(Find<QAction>(frmVMBackupStart, "macExitMenuItem")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(MainWindowTest, NextBackupLineForAnUnscheduledAScheduledMachineAndASwitchedOffBackup) {
    InstallService();
    const std::string unscheduled = Machine("Unscheduled");
    const std::string scheduled = Machine("Scheduled");
    TVMBackupJobsReader::addVMtoJobList(unscheduled);
    TVMBackupJobsReader::addVMtoJobList(scheduled);
    TScheduleItem item;
    item.Description = "Once";
    item.eType = stDate;
    item.dDate = EncodeDate(2099, 6, 1);
    // Time is in milliseconds: 9 × 3,600,000 = 32,400,000, which is 09:00.
    item.Time = 9 * 3'600'000;
    // The new schedule's id comes back from the list and is then filled with the item.
    const std::string id = TVMBackupSchedulesReader::addtoSchedulesList(item.Description);
    TVMBackupSchedulesReader::updateSchedule(id, item);
    TVMBackupJobsReader::addScheduletoVM(scheduled, id);
    Reshow();
    // The list begins with its "Active Backups" heading, then the machines by name.
    ASSERT_EQ(ListTexts(), (std::vector<std::string>{"Active Backups", "Unscheduled", "Scheduled"}));

    Select(1);
    EXPECT_EQ(Text("NextBackupLabel"), "Next Backup: not scheduled");
    Select(2);
    EXPECT_EQ(Text("NextBackupLabel"),
              QString::fromStdString("Next Backup: " +
                                     ShortDateLongTime(EncodeDateTime({2099, 6, 1, 9, 0, 0, 0}))));
    // With the switch off, the line says disabled whatever the schedule.
    Click(frmVMBackupStart, "Switch1");
    EXPECT_EQ(Text("NextBackupLabel"), "Next Backup: disabled");
}

TEST_F(MainWindowTest, ActiveBackupsListsSelectedMachinesOnlyAndNothingForAnEmptyJobsFile) {
    // Without a jobs file the list keeps its design header.
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Scheduled Backups"});

    const std::string first = Machine("First");
    const std::string second = Machine("Second");
    TVMBackupJobsReader::addVMtoJobList(first);
    TVMBackupJobsReader::addVMtoJobList(second);
    // Clears every job's selection in the jobs file.
    for (const TJobItem& job : TVMBackupJobsReader::ReadJobs().Job)
        TVMBackupJobsReader::changeJobState(job.JobID, false);
    Reshow();
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Active Backups"}) << "all deselected";
    // The heading row cannot be selected.
    EXPECT_FALSE(List()->item(0)->flags() & Qt::ItemIsSelectable);

    // Selects the last job again, which belongs to "Second".
    TVMBackupJobsReader::changeJobState(TVMBackupJobsReader::ReadJobs().Job.back().JobID, true);
    Reshow();
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Active Backups", "Second"}));
    // Each machine row keeps the machine's path as its user data.
    EXPECT_EQ(List()->item(1)->data(Qt::UserRole).toString().toStdString(), second);

    // With both machines removed the jobs file still exists but is empty, and then even the
    // heading goes.
    TVMBackupJobsReader::removeVMfromJobList(first);
    TVMBackupJobsReader::removeVMfromJobList(second);
    ASSERT_TRUE(TVMBackupJobsReader::ReadJobs().FileExists);
    Reshow();
    EXPECT_EQ(ListTexts(), std::vector<std::string>{});
}

// Separators are returned as "-" so menus compare as plain lists.
std::vector<std::string> ItemTexts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

TEST_F(MainWindowTest, TheMenuBarHoldsTheItemsInOrderAndHelpOpensTheSecurePagesOfTheProduct) {
    const auto* bar = Find<QMenuBar>(frmVMBackupStart, "MainMenu");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), 640);
    EXPECT_GT(bar->height(), 10);
    EXPECT_EQ(ItemTexts(Find<QMenu>(frmVMBackupStart, "FileMainMenuItem")),
              (std::vector<std::string>{"About Tolvane", "-", "Check for Updates", "-", "Quit Tolvane"}));
    EXPECT_EQ(ItemTexts(Find<QMenu>(frmVMBackupStart, "HelpMainMenuItem")),
              (std::vector<std::string>{"Tolvane Help", "Open Tolvane Website", "Support Forum", "-",
                                        "Create Support Bundle"}));
    EXPECT_EQ(Find<QMenu>(frmVMBackupStart, "FileMainMenuItem")->title(), "File");
    EXPECT_EQ(Find<QMenu>(frmVMBackupStart, "HelpMainMenuItem")->title(), "Help");

    // Each item records its page in "opened", in the order triggered.
    Trigger("macTolvaneHelpMenuItem");
    Trigger("macHomeMenuItem");
    Trigger("macSupportForumMenuItem");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.tolvane.com/documentation/",
                                                "https://www.tolvane.com/", "https://forum.tolvane.com/"}));
}

} // namespace
