// The grids of the long-lived windows with this platform's fonts, in the light and the dark appearance
// (and, run again with a German locale, with its dates): every heading whole, machine names of 16
// characters whole, the columns reaching the grid's edge without a horizontal scroll bar, and a cell that
// is still cut showing its whole text as its tool tip. Widths are measured here with the grid's own font.
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <set>

namespace {

// Names of 16 characters as people give their machines.
const char* const cMachineNames[] = {"Linux Build Host", "Windows 10 Pro 2", "Accounting PC 24"};
// The widest dates of a year: late in December, late in the evening.
const char* const cLateDate = "2024-12-28T23:59:59.000";
const std::string cLongReason = "the backup disk is not mounted, so nothing was copied and the next run "
                                "will try again when the disk is back";

struct TGridCase {
    const char* sOptionsButton; // opens the window from the Options window
    const char* sGrid;
    std::set<int> wholeColumns; // columns whose every cell must show whole
};

const TGridCase cGrids[] = {
    {"BackupArchiveBtn", "ArchiveGrid", {0, 1, 3, 4, 5}},
    {"BackupLogBtn", "ActivityLogGrid", {0, 1}},
    {"BackupJobsBtn", "ScheduleGrid", {1, 2, 3}},
    {"SchedulesBtn", "ScheduleGrid", {1, 2}},
};

class GridFitTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        startOptions.bDarkAppearance = GetParam();
        WindowTest::SetUp();
        // Run again under a German locale, the test checks that the locale took.
        if (const char* expected = std::getenv("TOLVANE_TEST_LOCALE")) {
            ASSERT_EQ(QLocale::system().name().toStdString(), expected);
        }
        int machine = 0;
        for (const char* name : cMachineNames) {
            const std::string vmx = sandbox.Home() + "/vms/" + name + ".vmx";
            TAppDB::AddVirtualMachine("", vmx, name, false);
            const int vmid = TAppDB::VMIDforVirtualMachineVmx(vmx);
            const std::string volume =
                sandbox.Base() + "/media/anna/Backup Disk " + std::to_string(++machine);
            TAppDB::AddBackupArchive(vmx, 0, bsDecompressed, volume, volume + "/Tolvane/Archive/1/",
                                     stOnDemand, 0, *ISOToDateTime(cLateDate));
            AddLogRow(vmid, "Failed " + cLongReason);
        }
    }
    static void AddLogRow(int iVMID, const std::string& sDescription) {
        TSqlStatement(TAppDB::Connection(), "INSERT INTO Log (BackupDateTime, VMID, Process, Status, Level, "
                                            "Description) VALUES (?1, ?2, 8, 2, 0, ?3)")
            .Bind(1, std::string(cLateDate))
            .Bind(2, iVMID)
            .Bind(3, sDescription)
            .Execute();
    }
    QTableView* Open(const TGridCase& grid) {
        Click(Visible(), "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), grid.sOptionsButton);
        QApplication::processEvents();
        return Find<QTableView>(Visible(), grid.sGrid);
    }
    static QString Heading(const QTableView* grid, int iColumn) {
        return grid->model()->headerData(iColumn, Qt::Horizontal).toString();
    }
    static QString Text(const QTableView* grid, int iRow, int iColumn) {
        return grid->model()->index(iRow, iColumn).data().toString();
    }
    // Shows the tool tip of a cell as a pause of the pointer over it does; its text, empty for none.
    static QString ToolTipOf(QTableView* grid, int iRow, int iColumn) {
        QToolTip::hideText();
        // The last tip fades out a moment after it is hidden; a generous bound on that wait.
        for (int i = 0; i < 200 && QToolTip::isVisible(); ++i)
            QTest::qWait(50);
        const QPoint at = grid->visualRect(grid->model()->index(iRow, iColumn)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_P(GridFitTest, HeadingsAndMachineNamesAreWholeAndTheColumnsReachTheEdgeWithoutAScrollBar) {
    for (const TGridCase& gridCase : cGrids) {
        QTableView* grid = Open(gridCase);
        SCOPED_TRACE(std::string(gridCase.sGrid) + " of " + Name(Visible()));
        const QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics headings(header->font());
        const int headingMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QFontMetrics cells(grid->font());
        const int cellMargins =
            2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
        int total = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            total += grid->columnWidth(column);
            EXPECT_LE(headings.horizontalAdvance(Heading(grid, column)) + headingMargins,
                      grid->columnWidth(column))
                << Heading(grid, column).toStdString();
            if (!gridCase.wholeColumns.count(column))
                continue;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                EXPECT_LE(cells.horizontalAdvance(Text(grid, row, column)) + cellMargins,
                          grid->columnWidth(column))
                    << Text(grid, row, column).toStdString();
        }
        EXPECT_EQ(total, grid->viewport()->width());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    }
}

TEST_P(GridFitTest, TheMachineNamesAndTheLateDatesAreInTheGridsThatShowThem) {
    QTableView* archive = Open(cGrids[0]);
    ASSERT_EQ(archive->model()->rowCount(), 3);
    EXPECT_EQ(Text(archive, 2, 1).toStdString(), cMachineNames[0]);
    EXPECT_FALSE(Text(archive, 0, 0).isEmpty());
    QTableView* log = Open(cGrids[1]);
    ASSERT_EQ(log->model()->rowCount(), 3);
    EXPECT_EQ(Text(log, 0, 1).toStdString(), cMachineNames[2]);
}

TEST_P(GridFitTest, ACutCellShowsItsWholeTextAsItsToolTipAndAWholeOneShowsNone) {
    QTableView* log = Open(cGrids[1]);
    EXPECT_EQ(ToolTipOf(log, 0, 1), QString());
    const QString activity = Text(log, 0, 2);
    ASSERT_NE(activity.indexOf(QString::fromStdString(cLongReason)), -1);
    EXPECT_EQ(ToolTipOf(log, 0, 2), activity);

    // The archive's target keeps its end, the disk's name, and shows its whole path as its tool tip.
    QTableView* archive = Open(cGrids[0]);
    EXPECT_EQ(ToolTipOf(archive, 0, 4), QString());
    const QString target = Text(archive, 0, 2);
    ASSERT_TRUE(target.endsWith(QStringLiteral("/media/anna/Backup Disk 3"))) << target.toStdString();
    EXPECT_EQ(ToolTipOf(archive, 0, 2), target);
    QToolTip::hideText();
}

std::string AppearanceName(const ::testing::TestParamInfo<bool>& appearance) {
    return appearance.param ? "Dark" : "Light";
}

INSTANTIATE_TEST_SUITE_P(Appearances, GridFitTest, ::testing::Values(false, true), AppearanceName);

} // namespace
