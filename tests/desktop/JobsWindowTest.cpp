/*
 * Tests the jobs window and the row text that shortens a machine's path. The fixture adds machines
 * both to the database and to "jobs.ini", then opens the window the way a user does, from the main
 * window through Options. The tests then check the list, the check boxes written back to the jobs
 * file, the schedule grid built from schedules and Jobs rows, and the removal and add buttons.
 * Backup Now is checked by what it leaves in the WorkQueue table. Widgets are looked up by object
 * name on each call.
 */
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDB.h"
#include "db/AppDBBackupTargets.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "db/StatusCodes.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/VMBackupArchivefrm.h"
#include "desktop/jobs/JobListText.h"
#include "desktop/jobs/ScheduleGridRows.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/widgets/ShownDateTime.h"
#include "ini/IniFile.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/NextRun.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "system/MountRecord.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace TVMBackupJobsReader;

// With the home folder "/Users/ann", only the ".localized" machines folder is dropped whole; other
// paths below home lose only the home prefix, and paths outside it stay as written.
TEST(JobListTextTest, PathsBelowTheVirtualMachineFolderOrTheHomeFolderAreShortened) {
    struct TCase {
        const char* vmx;
        const char* shown;
    };
    const TCase cases[] = {
        {"/Users/ann/Documents/Virtual Machines.localized/Win.vmwarevm/Win.vmx", "Win.vmwarevm/Win.vmx"},
        {"/Users/ann/VMs/Win.vmwarevm/Win.vmx", "VMs/Win.vmwarevm/Win.vmx"},
        {"/Volumes/Fast/Win.vmwarevm/Win.vmx", "/Volumes/Fast/Win.vmwarevm/Win.vmx"},
        // Another user's folder whose name begins with the home folder's name is not below it.
        {"/Users/anna/Win.vmx", "/Users/anna/Win.vmx"},
        {"/Users/ann/Documents/Virtual Machines/Win.vmx", "Documents/Virtual Machines/Win.vmx"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JobListRowText(c.vmx, "/Users/ann"), c.shown) << c.vmx;
}

// The jobs window reached from the main window through Options, on machines and schedules written by the
// core routines the other windows use.
class JobsWindowTest : public WindowTest {
protected:
    // The lookups run on every call, so a test always gets the widget that the window holds at
    // that moment.
    QListWidget* List() const { return Find<QListWidget>(frmVMBackupJobs, "JobListBox"); }
    QTableWidget* Grid() const { return Find<QTableWidget>(frmVMBackupJobs, "ScheduleGrid"); }
    QPushButton* BackupNow() const { return Find<QPushButton>(frmVMBackupJobs, "BackupNowButton"); }

    // A machine known to the database and listed in "jobs.ini"; returns its path.
    std::string AddMachine(const std::string& sName, const std::string& sFolder = "") const {
        // Without a folder the machine goes under "Virtual Machines" in the sandbox home, which
        // the list shows as "Virtual Machines/<name>.vmwarevm/<name>.vmx".
        const std::string folder = sFolder.empty() ? sandbox.Home() + "/Virtual Machines" : sFolder;
        const std::string vmx = folder + "/" + sName + ".vmwarevm/" + sName + ".vmx";
        TAppDB::AddVirtualMachine("", vmx, sName, false);
        // Jobs are named in the order machines are added, so the second machine added is "job2",
        // as the tests below rely on.
        addVMtoJobList(vmx);
        return vmx;
    }
    // A failed ASSERT here only leaves this helper; the calling test goes on.
    void OpenJobsWindow() const {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "BackupJobsBtn");
        ASSERT_EQ(Visible(), frmVMBackupJobs);
    }
    // Clicks the middle of the row, which selects it.
    void ClickRow(int iRow) const {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(iRow)).center());
    }
    // A click on the check box at the left of a row.
    void ClickCheckBox(int iRow) const {
        QListWidget* list = List();
        const QRect row = list->visualItemRect(list->item(iRow));
        // The click lands in the middle of the check box, not on the text: with a focus margin of
        // 2 and an indicator 16 wide, x is the row's left edge plus 3 + 8 = 11.
        const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + margin + indicator / 2, row.center().y()));
    }
    std::vector<std::string> ListTexts() const {
        std::vector<std::string> texts;
        for (int row = 0; row < List()->count(); ++row)
            texts.push_back(List()->item(row)->text().toStdString());
        return texts;
    }
    std::vector<std::vector<std::string>> GridCells() const {
        std::vector<std::vector<std::string>> cells;
        for (int row = 0; row < Grid()->rowCount(); ++row) {
            cells.emplace_back();
            for (int column = 0; column < Grid()->columnCount(); ++column)
                cells.back().push_back(Grid()->item(row, column)->text().toStdString());
        }
        return cells;
    }
    // Reads "IsSelected" from the job's section of the jobs file; a missing key reads as "" and is
    // given to StringToBoolean with the jobs file's words for true.
    static bool IsSelectedInFile(const std::string& sJobID) {
        return StringToBoolean(TIniFile(JobsFilePath()).ReadString(sJobID, "IsSelected", ""),
                               cJobsFileTrueWords);
    }
    // The condition is pasted into the SQL text; the default "1" counts every row, and -1 means
    // the count returned no row.
    static long long QueuedRows(const std::string& sCondition = "1") {
        TSqlStatement q(TAppDB::Connection(),
                        ("SELECT COUNT(*) FROM \"WorkQueue\" WHERE " + sCondition).c_str());
        return q.Step() ? q.Int(0) : -1;
    }
    // A backup target with only its mount point set, enough for Backup Now to stop asking for
    // targets.
    static void AddTarget(const std::string& sMountPoint) {
        TMountRecord target;
        target.mountPoint = sMountPoint;
        TAppDB::addBackupTarget(target);
    }
};

TEST_F(JobsWindowTest, BeforeAnyJobTheFooterInvitesAndTheFirstFillReplacesIt) {
    OpenJobsWindow();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Find(frmVMBackupJobs, "JobListBoxFooterHint")->isVisible());
    EXPECT_FALSE(BackupNow()->isEnabled());

    // The machine is added while the window is open; going to Options and back makes the window
    // fill the list again.
    const std::string vmx = AddMachine("Office Desktop");
    Click(frmVMBackupJobs, "ShowAllBtn");
    Click(WindowForType(C_frmVMOptions), "BackupJobsBtn");
    EXPECT_FALSE(Find(frmVMBackupJobs, "JobListBoxFooterHint")->isVisible());
    EXPECT_EQ(ListTexts(),
              std::vector<std::string>{"Virtual Machines/Office Desktop.vmwarevm/Office Desktop.vmx"});
    // The first row is selected on show, which fills the grid: no schedule yet.
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), vmx);
    // The selection on show is what enables Backup Now.
    EXPECT_TRUE(BackupNow()->isEnabled());
    EXPECT_TRUE(Find(frmVMBackupJobs, "NoScheduleRect")->isVisible());
    EXPECT_EQ(Grid()->rowCount(), 0);
}

TEST_F(JobsWindowTest, RowsShowShortenedPathsAndTheirCheckBoxesAndSelectJobForVmxPicksTheLastMatch) {
    const std::string first =
        AddMachine("Office Desktop", sandbox.Home() + "/Documents/Virtual Machines.localized");
    const std::string second = AddMachine("Web Server", "/srv/vms");
    // "job2" is the machine added second, so only its check box is cleared.
    changeJobState("job2", false);
    OpenJobsWindow();
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Office Desktop.vmwarevm/Office Desktop.vmx",
                                                     "/srv/vms/Web Server.vmwarevm/Web Server.vmx"}));
    EXPECT_EQ(List()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(List()->item(1)->checkState(), Qt::Unchecked);

    frmVMBackupJobs->SelectJobforVmx(second);
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), second);
    // Unknown, differently written or empty paths leave the selection alone.
    for (const std::string& other :
         {std::string("/srv/vms/web server.vmwarevm/Web Server.vmx"), std::string()}) {
        // The first path differs from the listed one only in letter case, so the match is
        // case-sensitive.
        frmVMBackupJobs->SelectJobforVmx(other);
        EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), second);
    }
    // Selecting the first machine moves the current row back to 0.
    frmVMBackupJobs->SelectJobforVmx(first);
    EXPECT_EQ(List()->currentRow(), 0);
}

TEST_F(JobsWindowTest, ACheckBoxChangeWritesOnlyItsOwnJob) {
    AddMachine("Office Desktop");
    AddMachine("Web Server");
    OpenJobsWindow();
    ASSERT_EQ(List()->currentRow(), 0);
    // The current row stays 0, so the file change shows that the click writes the clicked row's
    // job and not the selected one.
    ClickCheckBox(1);
    EXPECT_EQ(List()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(IsSelectedInFile("job2"));
    EXPECT_TRUE(IsSelectedInFile("job1"));
    ClickCheckBox(1);
    EXPECT_TRUE(IsSelectedInFile("job2"));
    EXPECT_TRUE(IsSelectedInFile("job1"));
}

TEST_F(JobsWindowTest, GridCellsForAQueuedRunAStartedRunARemovedScheduleAndAMissingJobsRow) {
    const std::string vmx = AddMachine("Office Desktop");
    // At least three schedules are needed: three are attached below, and the second is used to
    // work out the expected next run.
    const TScheduleList schedules = TVMBackupSchedulesReader::ReadSchedules().Schedule;
    ASSERT_GE(schedules.size(), 3u);
    for (const char* id : {"schedule1", "schedule2", "schedule3"})
        addScheduletoVM(vmx, id);
    // An attached id with no schedule gets a grid row named by its id, with dashes and "not run".
    addScheduletoVM(vmx, "schedule9"); // no such schedule
    // Schedule 1: a run is queued and has not started.
    const TDateTime planned = EncodeDateTime({2031, 2, 3, 4, 5, 0, 0});
    // The first two arguments are the job and schedule numbers, the same pair the log line "Job
    // 1;3" names for schedule 3.
    TAppDB::UpdateVMJobScheduledDate(1, 1, planned);
    // Schedule 2: the queued run has started and ended in failure.
    const TDateTime started = EncodeDateTime({2024, 5, 6, 7, 8, 9, 0});
    TAppDB::UpdateVMJobScheduledDate(1, 2, started);
    TAppDB::UpdateVMJobBackupStart(1, 2, started);
    TAppDB::UpdateVMJobBackupEnds(1, 2, IncMilliSeconds(started, 60000), bsFailed);
    // Schedule 3: its Jobs row is gone.
    TSqlStatement(TAppDB::Connection(), "DELETE FROM \"Jobs\" WHERE \"ScheduleID\" = 3").Execute();

    OpenJobsWindow();
    // Schedule 2's run has started, so its next date is worked out again from the schedule;
    // schedule 1's unstarted run keeps its planned date.
    const TDateTime monthEnd = ScheduleItemNextDateTime(schedules[1], "", Now());
    const std::vector<std::vector<std::string>> expected = {
        {"Weekly backup", ShortDateShortTime(planned), "not run", "-", "schedule1"},
        {"End of the month", ShortDateShortTime(monthEnd), ShortDateShortTime(started), "Failed",
         "schedule2"},
        {"End of the Year", "-", "not run", "-", "schedule3"},
        {"schedule9", "-", "not run", "-", "schedule9"},
    };
    EXPECT_EQ(GridCells(), expected);
    // The schedule whose Jobs row was deleted still gets a grid row and is logged as missing.
    EXPECT_TRUE(AppLogHas("The Job 1;3 is not found in our database, VMJobRecordForJobSchedule."));
    EXPECT_FALSE(Find(frmVMBackupJobs, "NoScheduleRect")->isVisible());
    // Column 4 holds the schedule's id and is hidden.
    EXPECT_TRUE(Grid()->isColumnHidden(4));
}

TEST_F(JobsWindowTest, RemovingAMachineKeepsTheGridUntilTheNextSelectionAndBackupNowThenDoesNothing) {
    AddMachine("Office Desktop");
    const std::string second = AddMachine("Web Server");
    addScheduletoVM(second, "schedule1");
    AddTarget(sandbox.Base());
    OpenJobsWindow();
    // Selecting the second machine fills the grid with its single schedule.
    ClickRow(1);
    ASSERT_EQ(Grid()->rowCount(), 1);

    // Removing the selected machine leaves the grid and Backup Now as they were, but with no
    // machine selected the click queues nothing.
    Click(frmVMBackupJobs, "DeleteJobButton");
    EXPECT_EQ(ListTexts(),
              std::vector<std::string>{"Virtual Machines/Office Desktop.vmwarevm/Office Desktop.vmx"});
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), "");
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_TRUE(BackupNow()->isEnabled());
    Click(frmVMBackupJobs, "BackupNowButton");
    EXPECT_EQ(QueuedRows(), 0);
    // "-" with no row selected removes nothing.
    Click(frmVMBackupJobs, "DeleteJobButton");
    // The second "-" leaves one job, stays on the jobs window and shows no message.
    EXPECT_EQ(ReadJobs().Job.size(), 1u);
    EXPECT_EQ(Visible(), frmVMBackupJobs);
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(JobsWindowTest, RemovingAScheduleDetachesItAndLeavesNoMachineSelected) {
    const std::string vmx = AddMachine("Office Desktop");
    addScheduletoVM(vmx, "schedule1");
    addScheduletoVM(vmx, "schedule2");
    OpenJobsWindow();
    // The first row, selected on show, fills the grid with both schedules in the order they were
    // attached.
    ASSERT_EQ(Grid()->rowCount(), 2);
    // Without a selected schedule "-" does nothing.
    Click(frmVMBackupJobs, "DeleteScheduleButton");
    EXPECT_EQ(ReadJobs().Job.front().Scheduled.size(), 2u);

    // Row 1 is "schedule2".
    Grid()->selectRow(1);
    Click(frmVMBackupJobs, "DeleteScheduleButton");
    const TJobItem job = ReadJobs().Job.front();
    ASSERT_EQ(job.Scheduled.size(), 1u);
    EXPECT_EQ(job.Scheduled.front().sScheduleID, "schedule1");
    // The Jobs row of the removed schedule is kept and marked Deleted.
    EXPECT_TRUE(TAppDB::VMJobRecordForJobSchedule(1, 2).Deleted);
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), "");
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_FALSE(BackupNow()->isEnabled());
}

TEST_F(JobsWindowTest, AddButtonsMoveToTheSelectionWindowAndTheScheduleEditorInLookupMode) {
    OpenJobsWindow();
    // With no machine listed, adding a schedule only shows a message.
    Click(frmVMBackupJobs, "AddScheduleButton");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No VM selected to add schedule for."});
    EXPECT_EQ(Visible(), frmVMBackupJobs);

    // The selection window is opened with the jobs window remembered as the one to return to.
    Click(frmVMBackupJobs, "AddJobButton");
    EXPECT_EQ(Visible(), WindowForType(C_frmVMSelectionList));
    EXPECT_EQ(lastFocus(), C_frmVMBackupJobs);

    AddMachine("Office Desktop");
    // Back on the jobs window, the selection window is hidden here so that the jobs window is the
    // one visible.
    ASSERT_TRUE(GotoLastForm());
    WindowForType(C_frmVMSelectionList)->hide();
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    ASSERT_EQ(List()->count(), 1);
    Click(frmVMBackupJobs, "AddScheduleButton");
    EXPECT_EQ(Visible(), WindowForType(C_frmVMBackupSchedules));
    EXPECT_EQ(lastFocus(), C_frmVMBackupJobs);
}

// Without any backup target the button shows a message and queues nothing.
TEST_F(JobsWindowTest, BackupNowAsksForTargetsThenQueuesAnOnDemandBackupAndShowsTheArchive) {
    const std::string vmx = AddMachine("Office Desktop");
    OpenJobsWindow();
    Click(frmVMBackupJobs, "BackupNowButton");
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(
        dialogs.Texts().back(),
        "No Backup Targets have been assigned yet. Please select at least one target first and set a default "
        "target.\n\nA Backup Target is a disk or location that you mark as to where to save your backup "
        "data. "
        "You can add it from the Options screen by selecting Backup Targets.");
    EXPECT_EQ(QueuedRows(), 0);

    AddTarget(sandbox.Base());
    const std::string question = "Are you sure you want to backup the virtual machine\n" + vmx +
                                 " now?\n\nSelect Yes to start the backup.\nSelect No to cancel.";
    // No: a message and nothing queued; closed without a choice: nothing at all.
    dialogs.Answer(TDialogAnswer::daNo);
    Click(frmVMBackupJobs, "BackupNowButton");
    dialogs.Answer(TDialogAnswer::daNone);
    Click(frmVMBackupJobs, "BackupNowButton");
    const std::vector<std::string> texts = dialogs.Texts();
    // The first text is the earlier message about targets, so it is skipped.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
              (std::vector<std::string>{question, "Backup Canceled.", question}));
    // Dialog 1 is the first question; its default answer is Yes.
    EXPECT_EQ(dialogs.Shown()[1].request.defaultAnswer, TDialogAnswer::daYes);
    EXPECT_EQ(QueuedRows(), 0);
    EXPECT_EQ(Visible(), frmVMBackupJobs);

    const TDateTime before = Now();
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupJobs, "BackupNowButton");
    // One on-demand row for the machine with no job, schedule or archive, due between a second
    // before the click and now.
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"JobType\", \"VMID\", \"JobID\", \"ScheduleID\", \"ArchiveID\", \"DateTime\" "
                    "FROM \"WorkQueue\"");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Int(0), jtOnDemand);
    EXPECT_EQ(q.Int(1), TAppDB::VMIDforVirtualMachineVmx(vmx));
    EXPECT_EQ(q.Int(2), 0);
    EXPECT_EQ(q.Int(3), 0);
    EXPECT_EQ(q.Int(4), 0);
    const std::optional<TDateTime> due = ISOToDateTime(q.Text(5));
    ASSERT_TRUE(due);
    EXPECT_GE(due->ms, before.ms - 1000);
    EXPECT_LE(due->ms, Now().ms);
    EXPECT_FALSE(q.Step());
    // After queuing, the archive window is shown with the jobs window remembered for the way back.
    EXPECT_EQ(Visible(), frmVMBackupArchive);
    EXPECT_EQ(lastFocus(), C_frmVMBackupJobs);
}

TEST_F(JobsWindowTest, HelpOpensTheSchedulingPage) {
    OpenJobsWindow();
    Click(frmVMBackupJobs, "HelpBtn");
    // The fixture records each address in "opened" instead of starting a program.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.tolvane.com/documentation/schedule-a-job/"});
}

} // namespace
