/*
 * Tests the schedule editor window against the schedules file, the database's schedule rows and
 * its own grid. The fixture opens the editor through the start and Options windows and drives it
 * as a user would: clicking rows, typing names and leaving. An edited schedule is saved when the
 * current row changes, when the window hides, and on a title-bar close. The seeded data gives
 * three schedules, "Weekly backup", "End of the month" and "End of the Year", as schedule1 to
 * schedule3. ScheduleLookupTest opens the same editor from the jobs window to attach a picked
 * schedule to the selected machine's job.
 */
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDBBackupTargets.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSchedules.h"
#include "db/AppDBVirtualMachines.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/schedules/ScheduleRows.h"
#include "desktop/schedules/VMBackupSchedulesfrm.h"
#include "desktop/widgets/ShownDateTime.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "testbed/SampleMachine.h"
#include "util/DateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <fstream>
#include <sstream>

namespace {

using TVMBackupSchedulesReader::ParseIDFromScheduleID;

// Sets only the listed entries. As the cases below use it, weekdays run from 1 for Monday to 7 for
// Sunday, and 32 marks the last day of a month.
TScheduleDays Days(std::initializer_list<int> members) {
    TScheduleDays days;
    for (int d : members)
        days[d] = true;
    return days;
}

// Gives milliseconds since midnight. For example, At(21, 45) = (21 * 60 + 45) * 60000 =
// 78,300,000. The LL literal makes the product 64-bit.
int64_t At(int hour, int minute) {
    return (hour * 60 + minute) * 60'000LL;
}

class ScheduleEditorTest : public WindowTest {
protected:
    TLongLivedWindow* Editor() const { return frmVMBackupSchedules; }
    QTableWidget* Grid() const { return Find<QTableWidget>(Editor(), "ScheduleGrid"); }
    template <class T> T* Control(const char* sName) const { return Find<T>(Editor(), sName); }

    // Reaches the editor the way a user does, from the start window through Options.
    void Open() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "SchedulesBtn");
        ASSERT_EQ(Visible(), Editor());
    }
    // Leaves the window for the Options window: its hide saves the editor by name.
    void Leave() {
        Click(Editor(), "ShowAllBtn");
        ASSERT_EQ(Visible(), WindowForType(C_frmVMOptions));
    }
    // Clicks the centre of the row's first cell in viewport coordinates. Changing the current row
    // this way is what triggers saving the row being left.
    void ClickRow(int iRow) {
        QTableWidget* grid = Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(iRow, 0)).center());
        ASSERT_EQ(grid->currentRow(), iRow);
    }
    // Clears the edit first so the new name replaces the old one. Typing key by key fires the same
    // edit signals a user would.
    void TypeName(const char* sName) {
        auto* edit = Control<QLineEdit>("Edit1");
        edit->clear();
        QTest::keyClicks(edit, sName);
    }
    // "(none)" tells a missing item apart from an item with empty text.
    std::string Cell(int iRow, int iColumn) const {
        const QTableWidgetItem* item = Grid()->item(iRow, iColumn);
        return item ? item->text().toStdString() : "(none)";
    }
    // Reads the file's raw bytes so a test can prove that an action wrote nothing at all.
    static std::string FileText() {
        std::ifstream in(TVMBackupSchedulesReader::SchedulesFilePath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Returns the first schedule with this description, or a default item with an empty ScheduleID
    // when there is none.
    static TScheduleItem Saved(const std::string& sName) {
        for (const TScheduleItem& item : TVMBackupSchedulesReader::ReadSchedules().Schedule)
            if (item.Description == sName)
                return item;
        return TScheduleItem();
    }
    // Counts every schedule with this description, to catch duplicates that Saved() would hide.
    static int SavedCount(const std::string& sName) {
        int count = 0;
        for (const TScheduleItem& item : TVMBackupSchedulesReader::ReadSchedules().Schedule)
            count += item.Description == sName;
        return count;
    }
    // Adds a local backup target. As the test below shows, targets follow "default" in the target
    // chooser in the order they were added.
    static void AddTarget(const std::string& sMountPoint) {
        TMountRecord target;
        target.mountPoint = sMountPoint;
        target.bLocal = true;
        TAppDB::addBackupTarget(target);
    }
};

// One table over the kinds: each field set through the widgets on a new row, saved by leaving the row,
// then read back from "schedules.ini", the Schedules row and the grid.
TEST_F(ScheduleEditorTest, EveryKindIsSavedFromTheWidgetsToTheFileAndTheRow) {
    // Both targets exist before the editor opens, so the no-target warning stays hidden and the
    // chooser offers three items.
    AddTarget("/Volumes/Backup A");
    AddTarget("/Volumes/Backup B");
    Open();
    EXPECT_FALSE(Control<QFrame>("oNoTargetWarningText")->isVisible());

    const struct {
        const char* name;
        int kind;
        std::function<void()> set;
        TScheduleType type;
        TDateTime date;
        int repeatAfter, repeatTimes;
        bool unlimited;
        TScheduleDays days;
        // Index into the target chooser: 1 and 2 are the two added volumes.
        int target; // item of the target chooser: 0 "default"
        const char* targetCell;
    } cases[] = {
        {"Twice more",
         skDate,
         [this] {
             Control<QDateEdit>("DateEdit")->setDate(QDate(2031, 5, 6));
             Control<QSpinBox>("SpinBox5")->setValue(7);
             Control<QSpinBox>("oRepeatSpinBox")->setValue(2);
         },
         stDate,
         EncodeDate(2031, 5, 6),
         7,
         2,
         false,
         {},
         1,
         "Backup A"},
        {"For ever",
         skDate,
         [this] {
             Control<QDateEdit>("DateEdit")->setDate(QDate(2031, 5, 7));
             Control<QSpinBox>("SpinBox5")->setValue(14);
             // Ticking CheckBox4 makes the schedule unlimited, and the expected repeat count for
             // that case is 0.
             Click(Editor(), "CheckBox4");
         },
         stDate,
         EncodeDate(2031, 5, 7),
         14,
         0,
         true,
         {},
         2,
         "Backup B"},
        {"Weekdays",
         skDayOfWeek,
         [this] {
             Click(Editor(), "oMondayBtn");
             Click(Editor(), "oWednesdayBtn");
             Click(Editor(), "oSundayBtn");
         },
         stDayOfWeek,
         {},
         0,
         0,
         false,
         Days({1, 3, 7}),
         0,
         "default"},
        {"Month ends",
         skDayOfMonth,
         [this] {
             Click(Editor(), "oDay1Btn");
             Click(Editor(), "oDay15Btn");
             Click(Editor(), "oDayLastBtn");
         },
         stDayOfMonth,
         {},
         0,
         0,
         false,
         Days({1, 15, 32}),
         1,
         "Backup A"},
        {"Midsummer",
         skDayOfYear,
         [this] { Control<QDateEdit>("DateEdit3")->setDate(QDate(2031, 6, 21)); },
         stDayOfYear,
         EncodeDate(2031, 6, 21),
         0,
         0,
         false,
         {},
         0,
         "default"},
    };
    // Pre-incremented, so the five cases save quotas 2 to 6 and each saved row can be told apart.
    int quota = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding a row makes it current. The row number is kept because ClickRow(0) then moves
        // away from it.
        Click(Editor(), "AddScheduleButton");
        const int row = Grid()->currentRow();
        TypeName(c.name);
        // The kind is chosen before the lambda runs, because switching kind clears the pressed day
        // buttons.
        Control<QComboBox>("ScheduleCombo")->setCurrentIndex(c.kind);
        c.set();
        Control<QTimeEdit>("TimeEdit1")->setTime(QTime(21, 45));
        Control<QSpinBox>("oQuotaSpinBox")->setValue(++quota);
        Control<QComboBox>("oBackupTargetCombo")->setCurrentIndex(c.target);
        // Moving away from the new row is what saves it.
        ClickRow(0);

        const TScheduleItem saved = Saved(c.name);
        ASSERT_FALSE(saved.ScheduleID.empty());
        EXPECT_EQ(saved.eType, c.type);
        // The weekday and month-day kinds are not checked on their date.
        if (c.type != stDayOfWeek && c.type != stDayOfMonth) {
            EXPECT_EQ(saved.dDate, c.date);
        }
        EXPECT_EQ(saved.iRepeatAfter, c.repeatAfter);
        EXPECT_EQ(saved.iRepeatTimes, c.repeatTimes);
        EXPECT_EQ(saved.bUnlimited, c.unlimited);
        EXPECT_EQ(saved.Days, c.days);
        EXPECT_EQ(saved.Time, At(21, 45));
        EXPECT_EQ(saved.iQuota, quota);
        // Maps the chooser index back to the mount point; the "default" choice is stored as an
        // empty string.
        const std::string target = c.target == 0   ? ""
                                   : c.target == 1 ? "/Volumes/Backup A"
                                                   : "/Volumes/Backup B";
        EXPECT_EQ(saved.sTarget, target);

        // An identifier such as "schedule4" is parsed to its number to find the database row.
        const TScheduleRecord record = TAppDB::FindScheduleByID(ParseIDFromScheduleID(saved.ScheduleID));
        EXPECT_EQ(record.Description, c.name);
        EXPECT_EQ(record.ScheduleType, c.type);
        // The row stores the saved date plus the time of day as one ISO date-time.
        EXPECT_EQ(record.Scheduled, DateTimeToISO(IncMilliSeconds(saved.dDate, At(21, 45))));
        EXPECT_EQ(record.RepeatAfter, c.repeatAfter);
        EXPECT_EQ(record.RepeatTimes, c.repeatTimes);
        EXPECT_EQ(record.Quota, quota);
        EXPECT_EQ(record.Unlimited, c.unlimited);
        EXPECT_EQ(record.Days, c.days);
        EXPECT_EQ(record.TargetVolume, target);
        EXPECT_FALSE(record.Deleted);

        EXPECT_EQ(Cell(row, 0), c.name);
        EXPECT_EQ(Cell(row, 1), TScheduleRows::ScheduleTypeToString(c.type));
        EXPECT_EQ(Cell(row, 2), TScheduleRows::NextRunText(saved, Now()));
        EXPECT_EQ(Cell(row, 3), c.targetCell);
    }
    // Three seeded rows plus five new ones gives eight.
    EXPECT_EQ(Grid()->rowCount(), 8);
    // No case may have raised a dialog.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// Clicking through the rows unchanged must leave the file byte-for-byte as it was.
TEST_F(ScheduleEditorTest, LeavingARowSavesItOnlyWhenAFieldDiffers) {
    Open();
    ASSERT_EQ(Grid()->rowCount(), 3);
    EXPECT_EQ(Grid()->currentRow(), 0);
    const std::string before = FileText();

    ClickRow(0);
    ClickRow(1);
    ClickRow(2);
    ClickRow(0);
    EXPECT_EQ(FileText(), before);
    // As the defaults were written: a save from the editor would write "not unlimited" for a weekday
    // schedule.
    EXPECT_TRUE(TAppDB::FindScheduleByID(1).Unlimited);

    Control<QSpinBox>("oQuotaSpinBox")->setValue(9);
    // Leaving row 0 after the quota change saves the whole editor state, which also clears
    // Unlimited for schedule1. Schedule 2, which was not edited, keeps quota 6 and stays
    // unlimited.
    ClickRow(1);
    EXPECT_EQ(Saved("Weekly backup").iQuota, 9);
    EXPECT_EQ(TAppDB::FindScheduleByID(1).Quota, 9);
    EXPECT_FALSE(TAppDB::FindScheduleByID(1).Unlimited);
    EXPECT_EQ(Saved("End of the month").iQuota, 6);
    EXPECT_TRUE(Saved("End of the month").bUnlimited);
    EXPECT_TRUE(TAppDB::FindScheduleByID(2).Unlimited);
}

// The first "Nightly" is saved when the second Add leaves it, taking the next identifier,
// schedule4.
TEST_F(ScheduleEditorTest, TwoNewRowsWithOneNameEndInOneSchedule) {
    Open();
    Click(Editor(), "AddScheduleButton");
    TypeName("Nightly");
    Control<QTimeEdit>("TimeEdit1")->setTime(QTime(1, 0));
    Click(Editor(), "AddScheduleButton");
    const std::string first = Saved("Nightly").ScheduleID;
    EXPECT_EQ(first, "schedule4");
    TypeName("Nightly");
    Control<QTimeEdit>("TimeEdit1")->setTime(QTime(2, 30));
    // The second new row has the same name, so saving it updates schedule4: there is still one
    // "Nightly", now at 02:30.
    ClickRow(0);
    EXPECT_EQ(SavedCount("Nightly"), 1);
    EXPECT_EQ(Saved("Nightly").ScheduleID, first);
    EXPECT_EQ(Saved("Nightly").Time, At(2, 30));

    // A new row left without a name is not saved and is gone at the next showing.
    Click(Editor(), "AddScheduleButton");
    // The nameless row is dropped. The file keeps four schedules, and the reloaded grid shows four
    // rows.
    ClickRow(0);
    EXPECT_EQ(TVMBackupSchedulesReader::ReadSchedules().Schedule.size(), 4u);
    Leave();
    Click(WindowForType(C_frmVMOptions), "SchedulesBtn");
    EXPECT_EQ(Grid()->rowCount(), 4);
}

// A rename followed by a row change keeps schedule1, so no "Weekly backup" remains.
TEST_F(ScheduleEditorTest, HidingSavesByNameAndARenameKeepsOrCopiesAsTheUserLeaves) {
    Open();
    // A rename then a change of row: the schedule keeps its identifier.
    TypeName("Sunday night");
    ClickRow(1);
    EXPECT_EQ(Saved("Sunday night").ScheduleID, "schedule1");
    EXPECT_EQ(SavedCount("Weekly backup"), 0);

    // A rename then hiding: a schedule of the new name, the old one as it was.
    TypeName("Month end copy");
    Control<QSpinBox>("oQuotaSpinBox")->setValue(2);
    // Hiding saves by name, so the new name creates schedule4 with the editor's values: month
    // kind, last day, quota 2. "End of the month" keeps quota 6.
    Leave();
    EXPECT_EQ(Saved("End of the month").iQuota, 6);
    EXPECT_EQ(Saved("Month end copy").iQuota, 2);
    EXPECT_EQ(Saved("Month end copy").eType, stDayOfMonth);
    EXPECT_EQ(Saved("Month end copy").Days, Days({32}));
    EXPECT_EQ(Saved("Month end copy").ScheduleID, "schedule4");
}

// Row 1 is renamed to "Weekly backup", so two schedules share that name.
TEST_F(ScheduleEditorTest, HidingSavesTheShownScheduleUnderItsOwnIdentifierWhenTwoShareAName) {
    Open();
    ClickRow(1);
    TypeName("Weekly backup");
    ClickRow(0); // schedule2 is now a second "Weekly backup"
    ASSERT_EQ(SavedCount("Weekly backup"), 2);
    Control<QSpinBox>("oQuotaSpinBox")->setValue(8);
    // Hiding saves the shown row, schedule1, under its own identifier. The quota therefore lands
    // on the first, weekday schedule, and the count stays at three.
    Leave();
    const TScheduleList schedules = TVMBackupSchedulesReader::ReadSchedules().Schedule;
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_EQ(schedules[0].eType, stDayOfWeek);
    EXPECT_EQ(schedules[0].iQuota, 8);
    EXPECT_EQ(schedules[1].eType, stDayOfMonth);
    EXPECT_EQ(schedules[1].iQuota, 6);
}

// A line feed is refused when the row is left, and a carriage return is refused when the window
// hides. Each refusal shows the same message once, and the file never changes.
TEST_F(ScheduleEditorTest, ANameWithALineBreakIsRefusedWithAReasonAndNotSaved) {
    Open();
    const std::string before = FileText();
    Click(Editor(), "AddScheduleButton");
    Control<QLineEdit>("Edit1")->setText(QStringLiteral("Night\nly"));
    ClickRow(0);
    EXPECT_EQ(FileText(), before);
    ClickRow(3); // the row left unsaved holds no name
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "");
    Control<QLineEdit>("Edit1")->setText(QStringLiteral("Night\rly"));
    Leave();
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>(
                  2, "A schedule name must be a single line of text. The schedule was not saved."));
}

// Deleting the unsaved new row selects the last remaining row, row 2, without touching the file.
TEST_F(ScheduleEditorTest, DeletingEveryScheduleLeavesAnEmptyDisabledEditor) {
    Open();
    // A new row that was never saved goes without a change to the file.
    Click(Editor(), "AddScheduleButton");
    const std::string before = FileText();
    Click(Editor(), "DeleteScheduleButton");
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Grid()->rowCount(), 3);
    EXPECT_EQ(Grid()->currentRow(), 2);
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "End of the Year");

    ClickRow(1);
    // Deleting row 1 moves "End of the Year" up into the current row. Deleting row 0 then leaves
    // it as the only row.
    Click(Editor(), "DeleteScheduleButton"); // a middle row: the next one moves up
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "End of the Year");
    EXPECT_TRUE(TAppDB::FindScheduleByID(2).Deleted);
    ClickRow(0);
    Click(Editor(), "DeleteScheduleButton");
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "End of the Year");
    Click(Editor(), "DeleteScheduleButton");

    EXPECT_EQ(Grid()->rowCount(), 0);
    // The file remains but holds no schedules, and the database rows are marked Deleted rather
    // than removed.
    EXPECT_TRUE(TVMBackupSchedulesReader::ReadSchedules().FileExists);
    EXPECT_TRUE(TVMBackupSchedulesReader::ReadSchedules().Schedule.empty());
    for (int id = 1; id <= 3; ++id)
        EXPECT_TRUE(TAppDB::FindScheduleByID(id).Deleted) << id;
    // With no rows, the editor shows default values and disables each listed control.
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "");
    EXPECT_EQ(Control<QComboBox>("ScheduleCombo")->currentIndex(), skDate);
    EXPECT_EQ(Control<QSpinBox>("oQuotaSpinBox")->value(), 0);
    EXPECT_EQ(Control<QComboBox>("oBackupTargetCombo")->currentText(), "default");
    for (const char* control :
         {"Edit1", "ScheduleCombo", "oDetailsTD", "TimeEdit1", "oQuotaSpinBox", "oBackupTargetCombo",
          "oRepeatSpinBox", "CheckBox4", "TimesLbl", "ScheduleLbl"})
        EXPECT_FALSE(Find(Editor(), control)->isEnabled()) << control;

    // Leaving and coming back: still empty, nothing written from the empty editor.
    Leave();
    Click(WindowForType(C_frmVMOptions), "SchedulesBtn");
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_TRUE(TVMBackupSchedulesReader::ReadSchedules().Schedule.empty());
}

// The seeded first row is a weekday schedule with Sunday pressed, so its tab is the one shown.
TEST_F(ScheduleEditorTest, ChoosingAKindShowsItsTabWithNoDayPressed) {
    Open();
    auto* kind = Control<QComboBox>("ScheduleCombo");
    auto* details = Control<QTabWidget>("oDetailsTD");
    EXPECT_EQ(details->currentIndex(), skDayOfWeek);
    EXPECT_TRUE(Control<QPushButton>("oSundayBtn")->isChecked());
    kind->setCurrentIndex(skDayOfMonth);
    EXPECT_EQ(details->currentIndex(), skDayOfMonth);
    // Only the chosen kind's tab is enabled.
    EXPECT_FALSE(details->isTabEnabled(skDayOfWeek));
    for (int d = 1; d <= 31; ++d)
        EXPECT_FALSE(Control<QPushButton>(("oDay" + std::to_string(d) + "Btn").c_str())->isChecked());
    EXPECT_FALSE(Control<QPushButton>("oDayLastBtn")->isChecked());
    Click(Editor(), "oDay3Btn");
    kind->setCurrentIndex(skDayOfWeek);
    // Switching kind clears the pressed days in both directions, so returning to a kind starts
    // with none pressed.
    EXPECT_FALSE(Control<QPushButton>("oSundayBtn")->isChecked());
    kind->setCurrentIndex(skDayOfMonth);
    EXPECT_FALSE(Control<QPushButton>("oDay3Btn")->isChecked());
}

// Here no backup target exists, so the warning is shown and every seeded row shows "default".
TEST_F(ScheduleEditorTest, GridShowsDefaultTargetsAndNoNextRunAndWarnsWithoutATarget) {
    Open();
    EXPECT_TRUE(Control<QFrame>("oNoTargetWarningText")->isVisible());
    EXPECT_EQ(Cell(0, 0), "Weekly backup");
    EXPECT_EQ(Cell(0, 1), "Week");
    EXPECT_EQ(Cell(0, 3), "default");
    EXPECT_EQ(Cell(1, 1), "Month");
    EXPECT_EQ(Cell(2, 1), "Year");

    // A date in the past without repeats never runs again.
    Click(Editor(), "AddScheduleButton");
    TypeName("Once, long ago");
    Control<QDateEdit>("DateEdit")->setDate(QDate(2001, 1, 1));
    ClickRow(0);
    // A date in 2001 with no repeats has no next run, so the grid shows "-".
    EXPECT_EQ(Cell(3, 2), "-");
    // Still editable and saved with the default target.
    EXPECT_EQ(Saved("Once, long ago").sTarget, "");
}

// Stores a target that the chooser does not offer, before the editor opens.
TEST_F(ScheduleEditorTest, ATargetThatIsNoLongerOfferedIsKept) {
    TScheduleItem weekly = Saved("Weekly backup");
    weekly.sTarget = "/Volumes/Old Disk";
    TVMBackupSchedulesReader::updateSchedule(weekly.ScheduleID, weekly);
    Open();
    // The grid shows the path's last component, and the chooser selects nothing (-1).
    EXPECT_EQ(Cell(0, 3), "Old Disk");
    EXPECT_EQ(Control<QComboBox>("oBackupTargetCombo")->currentIndex(), -1);
    Control<QSpinBox>("oQuotaSpinBox")->setValue(5);
    ClickRow(1);
    Leave();
    // Saving the other edits keeps the stored target rather than clearing it.
    EXPECT_EQ(Saved("Weekly backup").sTarget, "/Volumes/Old Disk");
    EXPECT_EQ(Saved("Weekly backup").iQuota, 5);
}

// close() returns false and the window is hidden anyway. The program's ending is recorded with
// code 0 only after the quota edit was saved.
TEST_F(ScheduleEditorTest, TitleBarCloseSavesTheEditedScheduleThenEndsTheProgram) {
    Open();
    Control<QSpinBox>("oQuotaSpinBox")->setValue(11);
    EXPECT_FALSE(Editor()->close());
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(endings, std::vector<int>{0});
    EXPECT_EQ(Saved("Weekly backup").iQuota, 11);
}

// The jobs window opens the editor to pick a schedule for its selected machine.
class ScheduleLookupTest : public ScheduleEditorTest {
protected:
    std::string office, web;

    void SetUp() override {
        ScheduleEditorTest::SetUp();
        // The first machine's path points into the sandbox home. The second is written as a sample
        // machine, and both get a job and a database entry.
        office = sandbox.Home() + "/Virtual Machines/Office Desktop.vmwarevm/Office Desktop.vmx";
        web = StandardSampleMachine("Web Server").Write(sandbox.Home() + "/VMs");
        for (const std::string& vmx : {office, web}) {
            TVMBackupJobsReader::addVMtoJobList(vmx);
            TAppDB::AddVirtualMachine("uuid", vmx, "machine", false);
        }
    }
    // Selects the machine's job first, because the editor attaches the schedule it picks to that
    // selected job.
    void OpenForMachine(const std::string& sVmx) {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "BackupJobsBtn");
        frmVMBackupJobs->SelectJobforVmx(sVmx);
        ASSERT_EQ(frmVMBackupJobs->GetSelectedVmx(), sVmx);
        Click(frmVMBackupJobs, "AddScheduleButton");
        ASSERT_EQ(Visible(), Editor());
    }
    // Returns the job's number, or -1 if no job has this file.
    static int JobNumber(const std::string& sVmx) {
        for (const TJobItem& job : TVMBackupJobsReader::ReadJobs().Job)
            if (job.fileName == sVmx)
                return job.ID;
        return -1;
    }
    // Lists the schedule identifiers attached to the machine's job, in job order.
    static std::vector<std::string> Attached(const std::string& sVmx) {
        std::vector<std::string> ids;
        for (const TJobItem& job : TVMBackupJobsReader::ReadJobs().Job)
            if (job.fileName == sVmx)
                for (const TJobScheduledItem& item : job.Scheduled)
                    ids.push_back(item.sScheduleID);
        return ids;
    }
};

// Lookup mode shows Add and Cancel, hides Add Schedule and Delete, and disables the fields, so a
// schedule can be picked but not edited.
TEST_F(ScheduleLookupTest, AddAttachesTheScheduleAndTheJobsWindowShowsTheMachineWithItsNextRun) {
    OpenForMachine(web);
    EXPECT_TRUE(Control<QPushButton>("AddBtn")->isVisible());
    EXPECT_TRUE(Control<QPushButton>("CancelBtn")->isVisible());
    EXPECT_FALSE(Control<QPushButton>("AddScheduleButton")->isVisible());
    EXPECT_FALSE(Control<QPushButton>("DeleteScheduleButton")->isVisible());
    for (const char* control : {"Edit1", "ScheduleCombo", "oDetailsTD", "TimeEdit1", "oQuotaSpinBox"})
        EXPECT_FALSE(Find(Editor(), control)->isEnabled()) << control;

    // Row 1 is "End of the month", schedule2.
    ClickRow(1);
    EXPECT_FALSE(Control<QTabWidget>("oDetailsTD")->isEnabled());
    Editor()->move(70, 50);
    Click(Editor(), "AddBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    // The jobs window takes the editor's place, and the last history entry starts at the schedules
    // window.
    EXPECT_EQ(frmVMBackupJobs->pos(), QPoint(70, 50));
    EXPECT_EQ(FocusTree.back().old, C_frmVMBackupSchedules);
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), web);
    EXPECT_EQ(Attached(web), std::vector<std::string>{"schedule2"});
    EXPECT_TRUE(Attached(office).empty());
    EXPECT_FALSE(TAppDB::VMJobRecordForJobSchedule(JobNumber(web), 2).Deleted);

    auto* grid = Find<QTableWidget>(frmVMBackupJobs, "ScheduleGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "End of the month");
    // The expected next run is computed from the saved schedule with an empty target.
    const TDateTime next = ScheduleItemNextDateTime(Saved("End of the month"), "");
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), ShortDateShortTime(next));

    // Leaving lookup mode hid the editor after the move was recorded: the shown schedule was saved by name,
    // which gives the default schedule's row its values.
    EXPECT_EQ(TAppDB::FindScheduleByID(2).Quota, 6);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// Cancel returns to the jobs window with the machine still selected and nothing attached.
TEST_F(ScheduleLookupTest, CancelReturnsWithoutAttachingAndAddWithoutAScheduleSaysSo) {
    OpenForMachine(office);
    Click(Editor(), "CancelBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), office);
    EXPECT_TRUE(Attached(office).empty());

    // With every schedule deleted outside lookup mode there is nothing to pick.
    Click(frmVMBackupJobs, "ShowAllBtn");
    Click(WindowForType(C_frmVMOptions), "SchedulesBtn");
    // Three deletes empty the editor, since each delete leaves another row current.
    for (int i = 0; i < 3; ++i)
        Click(Editor(), "DeleteScheduleButton");
    Leave();
    Click(WindowForType(C_frmVMOptions), "BackupJobsBtn");
    frmVMBackupJobs->SelectJobforVmx(office);
    Click(frmVMBackupJobs, "AddScheduleButton");
    ASSERT_EQ(Visible(), Editor());
    // With no row to pick, Add shows one message and the editor stays up. Back then returns to the
    // jobs window.
    Click(Editor(), "AddBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No schedule selected to add to the VM."});
    EXPECT_EQ(Visible(), Editor());
    Click(Editor(), "BackImg");
    EXPECT_EQ(Visible(), frmVMBackupJobs);
}

} // namespace
