#include "tests/desktop/support/WindowTest.h"

#include "testbed/Sandbox.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "db/StatusCodes.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/schedules/VMBackupSchedulesfrm.h"
#include "desktop/selection/VMSelectionListfrm.h"
#include "desktop/targets/VMBackupTargetsfrm.h"
#include "desktop/widgets/ShownDateTime.h"
#include "jobqueue/JobQueueCalculation.h"
#include "jobs/VMBackupJobsReader.h"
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

class ScheduledBackupEndToEndTest : public WindowTest {
protected:
    // A click with the mouse on the schedule editor's row of that name.
    void ClickSchedule(const char* sName) const {
        auto* schedules = Find<QTableWidget>(frmVMBackupSchedules, "ScheduleGrid");
        const QList<QTableWidgetItem*> found =
            schedules->findItems(QString::fromUtf8(sName), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << sName;
        ClickItem(schedules, schedules->model()->index(found.front()->row(), found.front()->column()));
    }
};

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
    ClickSchedule("Due soon");
    Click(editor, "AddBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    auto* attached = Find<QTableWidget>(frmVMBackupJobs, "ScheduleGrid");
    ASSERT_EQ(attached->rowCount(), 1);
    EXPECT_EQ(attached->item(0, 0)->text().toStdString(), "Due soon");
    EXPECT_EQ(attached->item(0, 1)->text().toStdString(), ShortDateShortTime(due));

    const TChildResult worker = RunTestWorker(sandbox, {.iCycles = 1,
                                                        .iCyclePauseMs = 0,
                                                        // A minute before the run, however long the
                                                        // steps above took.
                                                        .clock = IncMilliSeconds(due, -60'000)});
    ASSERT_EQ(worker.iExitCode, 0) << worker.sOutput;

    const int vmid = TAppDB::VMIDforVirtualMachineVmx(vmx);
    const int job = TVMBackupJobsReader::ReadJobs().Job.at(0).ID;
    const int schedule = TVMBackupSchedulesReader::ParseIDFromScheduleID(
        TVMBackupSchedulesReader::FindScheduleIdforDescription(
            TIniFile(TVMBackupSchedulesReader::SchedulesFilePath()), "Due soon"));
    EXPECT_GT(TAppDB::FindVMJobinWorkQueue(vmid, job, schedule, jtBackup, due), 0);
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(job, schedule).Scheduled, DateTimeToISO(due));
}

// From an empty installation, a default schedule attached as it is keeps as many copies as the schedule
// editor shows: the worker keeps copies by the schedule's row, which says what the schedule file says. The
// schedule is attached without the editor, as the demo's sandbox attaches its schedules (the editor saves
// the schedule it shows whenever it hides, which writes that one row whole); the editor is looked at after
// the runs.
TEST_F(ScheduledBackupEndToEndTest, ADefaultScheduleAttachedAsItIsKeepsAsManyCopiesAsTheEditorShows) {
    const std::string disk = sandbox.Base() + "/Volumes/Backup";
    MountEmptyDisk(disk);
    TLongLivedWindow* options = WindowForType(C_frmVMOptions);
    Click(frmVMBackupStart, "ShowAllBtn");
    Click(options, "BackupTargetsBtn");
    Click(frmVMBackupTargets, "AddBtn");
    ASSERT_EQ(TAppDB::readDefaultTarget(), disk);
    Click(frmVMBackupTargets, "ShowAllBtn");
    // The jobs window's first show writes the default schedules.
    Click(options, "BackupJobsBtn");
    Click(frmVMBackupJobs, "AddJobButton");
    Click(frmVMSelectionList, "AddBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    const std::string vmx = frmVMBackupJobs->GetSelectedVmx();
    const TScheduleList defaults = TVMBackupSchedulesReader::ReadSchedules().Schedule;
    ASSERT_FALSE(defaults.empty());
    ASSERT_EQ(defaults[0].Description, "Weekly backup");
    TVMBackupJobsReader::addScheduletoVM(vmx, defaults[0].ScheduleID);

    // Every Sunday at 23:31, from the first one after today: a launch just before queues the run, one just
    // after takes it.
    const int cRuns = 5;
    TDateTime sunday = IncDay(DateOf(Now()), 1);
    while (DayOfTheWeek(sunday) != 7)
        sunday = IncDay(sunday, 1);
    const int64_t time = *TextToTimeOfDay("23:31:00");
    for (int run = 0; run < cRuns; ++run) {
        const TDateTime due{DateOf(IncDay(sunday, 7 * run)).ms + time};
        for (const int offset : {-1000, 1000}) {
            const TChildResult worker = RunTestWorker(
                sandbox, {.iCycles = 1, .iCyclePauseMs = 0, .clock = IncMilliSeconds(due, offset)}, {}, 300);
            ASSERT_EQ(worker.iExitCode, 0) << worker.sOutput;
        }
    }

    Click(frmVMBackupJobs, "ShowAllBtn");
    Click(options, "SchedulesBtn");
    ASSERT_EQ(Visible(), frmVMBackupSchedules);
    ClickSchedule("Weekly backup");
    const int keep = Find<QSpinBox>(frmVMBackupSchedules, "oQuotaSpinBox")->value();
    ASSERT_EQ(keep, 4);

    const int vmid = TAppDB::VMIDforVirtualMachineVmx(vmx);
    auto count = [vmid](TBackupStatus eStatus, const char* sDeleted) {
        TSqlStatement q(TAppDB::Connection(),
                        "SELECT count(*) FROM \"BackupArchive\" WHERE \"VMID\" = ?1 AND "
                        "\"Status\" = ?2 AND \"Deleted\" = ?3");
        q.Bind(1, vmid).Bind(2, static_cast<int>(eStatus)).Bind(3, std::string(sDeleted));
        return q.Step() ? q.Int(0) : -1;
    };
    EXPECT_EQ(count(bsSuccess, "N"), keep);
    // The rotation says so in the row of each archive it removed.
    EXPECT_EQ(count(bsDeleted, "Y"), cRuns - keep);
}

} // namespace
