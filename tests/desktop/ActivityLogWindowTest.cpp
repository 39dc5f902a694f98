/*
 * Drives the activity log window through the main window. Open clicks Show All and then the
 * options window's log button, and the fixture's helpers read the log grid's model column by
 * column. Rows are inserted straight into the Log table with their stored time text. The tests
 * check how the window turns stored rows into shown text: machine names, the level filter, time
 * zones, and paging through a long log.
 */
#include "testbed/SampleMachine.h"
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "desktop/activitylog/VMBackupLogfrm.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/widgets/ShownDateTime.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace {

// SetUp registers two machines, which the rows below refer to as VMID 1 and 2; a row with VMID 9
// names no registered machine.
class ActivityLogWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TAppDB::AddVirtualMachine("uuid-1", "/vms/Office.vmx", "Office Desktop", false);
        TAppDB::AddVirtualMachine("uuid-2", "/vms/Web.vmx", "Web Server", false);
    }
    // A Log row as the worker writes it, with its stored time text.
    static void AddRow(const std::string& sTime, int iVMID, int iProcess, int iStatus, int iLevel,
                       const std::string& sDescription) {
        // Each call runs its own insert; the long-log test wraps its calls in BEGIN and COMMIT so
        // they form one transaction.
        TSqlStatement q(TAppDB::Connection(),
                        "INSERT INTO Log (BackupDateTime, VMID, Process, Status, Level, "
                        "Description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        q.Bind(1, sTime)
            .Bind(2, iVMID)
            .Bind(3, iProcess)
            .Bind(4, iStatus)
            .Bind(5, iLevel)
            .Bind(6, sDescription);
        q.Execute();
    }
    // Open expects the log window to be the visible one afterwards and returns the registered
    // window pointer.
    TfrmVMBackupLog* Open() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "BackupLogBtn");
        EXPECT_EQ(Visible(), frmVMBackupLog);
        return frmVMBackupLog;
    }
    QTableView* Grid() const { return Find<QTableView>(frmVMBackupLog, "ActivityLogGrid"); }
    // Column reads only the rows the model has loaded so far, which for a long log can be fewer
    // than the table holds.
    std::vector<std::string> Column(int iColumn) const {
        std::vector<std::string> texts;
        QAbstractItemModel* model = Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->index(row, iColumn).data().toString().toStdString());
        return texts;
    }
    // Item 0 of the level combo is Normal; item 1 also lists detail rows, as the tests below use
    // it.
    void ChooseLevel(int iItem) { Find<QComboBox>(frmVMBackupLog, "LogDetailCombo")->setCurrentIndex(iItem); }
};

// With no rows, the grid still has its three headed columns, LoadGridFromDatabase(1) returns 0,
// and Help opens exactly one documentation page.
TEST_F(ActivityLogWindowTest, AnEmptyLogGivesAnEmptyGridWithItsThreeColumns) {
    Open();
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(frmVMBackupLog->LoadGridFromDatabase(1), 0);
    QHeaderView* header = Grid()->horizontalHeader();
    EXPECT_EQ(Grid()->model()->headerData(0, Qt::Horizontal).toString(), "Date");
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Virtual Machine");
    EXPECT_EQ(Grid()->model()->headerData(2, Qt::Horizontal).toString(), "Activity");
    // At least as designed; the activity takes what is left, up to the grid's edge.
    EXPECT_GE(header->sectionSize(0), 129);
    EXPECT_GE(header->sectionSize(1), 152);
    // The three widths add up exactly to the viewport, so the columns fill the grid with nothing
    // left over.
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
              Grid()->viewport()->width());
    EXPECT_TRUE(header->sectionsMovable());

    Click(frmVMBackupLog, "HelpBtn");
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.tolvane.com/documentation/backup-log/"});
}

// Normal shows only level-0 rows, newest first, and leaves out a row whose machine is not
// registered and a row whose process has no known name. The activity text joins the status name,
// the process name and the description. Level 1 adds the detail row in its place by time.
TEST_F(ActivityLogWindowTest, NormalListsSummaryRowsNewestFirstAndDetailsAddsTheDetailRowsBetween) {
    AddRow("2024-03-01T10:00:00.000", 1, 1, 1, 0, "backup");
    AddRow("2024-03-01T10:00:01.000", 1, 3, 4, 1, "snapshot taken");
    AddRow("2024-03-01T10:00:02.000", 2, 1, 1, 0, "restore");
    AddRow("2024-03-01T10:00:03.000", 1, 8, 1, 0, "Finished");
    AddRow("2024-03-01T10:00:04.000", 9, 8, 1, 0, "a machine that is not known");
    AddRow("2024-03-01T10:00:05.000", 1, 99, 1, 0, "a process that is not known");
    Open();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Success Finished Finished", "Success Start restore",
                                                   "Success Start backup"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Office Desktop", "Web Server", "Office Desktop"}));

    ChooseLevel(1);
    EXPECT_EQ(Column(2),
              (std::vector<std::string>{"Success Finished Finished", "Success Start restore",
                                        "Processing Snapshot taken snapshot taken", "Success Start backup"}));
    ChooseLevel(0);
    EXPECT_EQ(Column(2).size(), 3u);

    // A level chosen in one show does not carry over: reopening the window sets the combo back to
    // Normal and lists the summary again.
    ChooseLevel(1);
    Click(frmVMBackupLog, "ShowAllBtn");
    Click(WindowForType(C_frmVMOptions), "BackupLogBtn");
    EXPECT_EQ(Find<QComboBox>(frmVMBackupLog, "LogDetailCombo")->currentText(), "Normal");
    EXPECT_EQ(Column(2).size(), 3u) << "each show lists the summary anew";
}

// A stored time with or without a trailing Z is shown as the same wall-clock time, not shifted to
// the local zone.
TEST_F(ActivityLogWindowTest, StoredTimesShowInTheirOwnClockTimeWithAndWithoutZ) {
    AddRow("2024-03-01T10:15:30.000", 1, 1, 1, 0, "with no zone");
    AddRow("2024-03-01T10:15:30.000Z", 1, 1, 1, 0, "with Z");
    Open();
    const std::string shown = ShortDateLongTime(EncodeDateTime({2024, 3, 1, 10, 15, 30, 0}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{shown, shown}));
    EXPECT_NE(shown.find("10:15:30"), std::string::npos) << shown;
}

// The grid loads a first page when shown and fetches more each time it is scrolled to the bottom.
// The loop keeps scrolling until all 450 rows are in, allowing up to ten rounds of events.
TEST_F(ActivityLogWindowTest, ALongLogIsReadPageByPageAsTheGridScrolls) {
    ExecuteScript(TAppDB::Connection(), "BEGIN");
    for (int i = 0; i < 450; ++i)
        AddRow("2024-03-01T10:00:00.000", 1, 1, 1, 0, "row " + std::to_string(i));
    ExecuteScript(TAppDB::Connection(), "COMMIT");
    Open();
    QAbstractItemModel* model = Grid()->model();
    EXPECT_LT(model->rowCount(), 450) << "not every row is read at show";
    for (int tries = 0; tries < 10 && model->rowCount() < 450; ++tries) {
        Grid()->scrollToBottom();
        QApplication::processEvents();
    }
    ASSERT_EQ(model->rowCount(), 450);
    // All rows share one time, yet the last one inserted comes first, so ties are ordered by
    // insertion, newest first.
    EXPECT_EQ(Column(2).front(), "Success Start row 449");
    EXPECT_EQ(Column(2).back(), "Success Start row 0");
}

} // namespace
