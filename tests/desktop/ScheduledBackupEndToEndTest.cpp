#include "tests/desktop/support/WindowTest.h"

#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"

#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "desktop/forms/LongLivedWindows.h"
#include "desktop/forms/VMBackupJobsfrm.h"
#include "desktop/forms/VMBackupSchedulesfrm.h"
#include "desktop/forms/VMBackupStartfrm.h"
#include "desktop/forms/VMSelectionListfrm.h"
#include "desktop/logic/ShownDateTime.h"
#include "jobs/VMBackupJobsReader.h"
#include "scheduler/JobQueueCalculation.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

namespace {

const char* const cWeekButtons[] = {"oMondayBtn", "oTuesdayBtn",  "oWednesdayBtn", "oThursdayBtn",
                                    "oFridayBtn", "oSaturdayBtn", "oSundayBtn"};

using ScheduledBackupEndToEndTest = WindowTest;

// From an empty installation to a queued scheduled backup, all through the windows: the sample machine is
// added from the selection window, a weekday schedule due in a few minutes is made in the schedule editor
// and attached from the jobs window; the real worker's queue calculation then queues the backup at that
// time.
TEST_F(ScheduledBackupEndToEndTest, AMachineAndAWeekdayScheduleMadeInTheWindowsAreQueuedByTheWorker) {
    TDateTimeParts dueParts = DecodeDateTime(IncMilliSeconds(Now(), 3 * 60'000));
    dueParts.millisecond = 0;
    const TDateTime due = EncodeDateTime(dueParts);
    TLongLivedWindow* options = WindowForType(C_frmVMOptions);

    Click(frmVMBackupStart, "ShowAllBtn");
    Click(options, "SchedulesBtn");
    TLongLivedWindow* editor = Visible();
    ASSERT_EQ(editor, frmVMBackupSchedules);
    Click(editor, "AddScheduleButton");
    QTest::keyClicks(Find<QLineEdit>(editor, "Edit1"), "Due soon");
    Find<QComboBox>(editor, "ScheduleCombo")->setCurrentIndex(1);
    Click(editor, cWeekButtons[DayOfTheWeek(due) - 1]);
    Find<QTimeEdit>(editor, "TimeEdit1")->setTime(QTime(dueParts.hour, dueParts.minute, dueParts.second));
    Find<QSpinBox>(editor, "oQuotaSpinBox")->setValue(3);
    Click(editor, "ShowAllBtn");

    Click(options, "BackupJobsBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    Click(frmVMBackupJobs, "AddJobButton");
    ASSERT_EQ(Visible(), frmVMSelectionList);
    ASSERT_EQ(Find<QListWidget>(frmVMSelectionList, "VMListBox")->currentItem()->text(), "Office Desktop");
    Click(frmVMSelectionList, "AddBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    const std::string vmx = frmVMBackupJobs->GetSelectedVmx();
    ASSERT_FALSE(vmx.empty());

    Click(frmVMBackupJobs, "AddScheduleButton");
    ASSERT_EQ(Visible(), editor);
    auto* schedules = Find<QTableWidget>(editor, "ScheduleGrid");
    const QList<QTableWidgetItem*> found = schedules->findItems("Due soon", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(schedules->viewport(), Qt::LeftButton, {},
                      schedules->visualItemRect(found.front()).center());
    Click(editor, "AddBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    auto* attached = Find<QTableWidget>(frmVMBackupJobs, "ScheduleGrid");
    ASSERT_EQ(attached->rowCount(), 1);
    EXPECT_EQ(attached->item(0, 0)->text().toStdString(), "Due soon");
    EXPECT_EQ(attached->item(0, 1)->text().toStdString(), ShortDateShortTime(due));

    const TChildResult worker =
        RunChild(BuiltProgramPath("tolvaneWorker"),
                 {"usrapppath=" + sandbox.UserAppSupportPath(), "libpath=" + BuiltBundleLibraryPath()},
                 {{"TOLVANE_ROOT", sandbox.SystemRoot()},
                  {"TOLVANE_TEST_CYCLES", "1"},
                  {"TOLVANE_TEST_CYCLE_PAUSE_MS", "0"},
                  // A minute before the run, however long the steps above took.
                  {"TOLVANE_TEST_CLOCK", DateTimeToISO(IncMilliSeconds(due, -60'000))}});
    ASSERT_EQ(worker.iExitCode, 0) << worker.sOutput;

    const int vmid = TAppDB::VMIDforVirtualMachineVmx(vmx);
    const int job = TVMBackupJobsReader::ReadJobs().Job.at(0).ID;
    const int schedule = TVMBackupSchedulesReader::ParseIDFromScheduleID(
        TVMBackupSchedulesReader::FindScheduleIdforDescription(
            TIniFile(TVMBackupSchedulesReader::SchedulesFilePath()), "Due soon"));
    EXPECT_GT(TAppDB::FindVMJobinWorkQueue(vmid, job, schedule, jtBackup, due), 0);
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(job, schedule).Scheduled, DateTimeToISO(due));
}

} // namespace
