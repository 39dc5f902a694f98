/*
 * Drives the backup archive window through its controls and its database and checks several
 * behaviours: what the grid lists, how a row is selected and validated, and how the progress timer
 * follows the current job. It also covers what the context menu, restore, notes, details and help
 * requests do. The fixture adds one virtual machine in SetUp, writes BackupArchive rows straight
 * into the database as the worker leaves them, and opens the window from the main window through
 * the Options window. Modal menus, dialogs and folder choosers are handled by a TModalScript whose
 * Then steps each receive a modal widget; message boxes are answered through the dialogs helper.
 * Requests are checked by reading the WorkQueue table back in ID order.
 */
#include "tests/desktop/support/ModalScript.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/ArchiveContextMenufrm.h"
#include "desktop/archive/ArchiveSummary.h"
#include "desktop/archive/VMBackupArchivefrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "metadata/JobMetaDataReader.h"
#include "types/SnapshotName.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;

// One BackupArchive row as a test writes it.
struct TArchiveRow {
    // Every default row belongs to the fixture machine, has status 1 (which the grid shows as
    // Success) and carries the same time. Tests that add several default rows therefore tell them
    // apart only by their ID, and the grid orders IDs newest first.
    std::string date = "2024-05-17T09:08:07.000Z";
    int type = stOnDemand;
    int status = 1;
    // An empty volume and an empty target are filled in by AddArchive: the volume with the
    // fixture's volume, and the target with a folder named after the new row's ID.
    std::string volume = "";
    std::string target = "";
    int duration = 42;
    bool deleted = false;
    bool compressed = false;
    int vmid = 0; // 0: the fixture's machine
};

// The archive window reached from the main window through Options, on archive rows written into the
// database as the worker leaves them.
class ArchiveWindowTest : public WindowTest {
protected:
    // Path of the fixture machine's configuration file under the sandbox home. The same path is
    // passed to updateCurrentJob and WriteLog to name the job's machine.
    std::string vmx;
    // ID the database gave the fixture machine. Rows written with vmid 0 take this ID.
    int vmid = 0;
    // Default archive volume. It lives under the sandbox base rather than under its home.
    std::string volume;

    // Registers one machine before any test opens the window, so every default row has the machine
    // name Office Desktop to show.
    void SetUp() override {
        WindowTest::SetUp();
        vmx = sandbox.Home() + "/Virtual Machines/Office Desktop.vmwarevm/Office Desktop.vmx";
        TAppDB::AddVirtualMachine("", vmx, "Office Desktop", false);
        vmid = TAppDB::VMIDforVirtualMachineVmx(vmx);
        volume = sandbox.Base() + "/Volumes/Backup";
    }

    // An archive whose folder holds its one file, so that it validates.
    int AddArchive(TArchiveRow row, bool bWithFolder = true) const {
        if (row.volume.empty())
            row.volume = volume;
        // TargetPath is bound empty here and set by the update below. The default target folder
        // holds the row's own ID, and that ID exists only after the insert.
        TSqlStatement insert(
            TAppDB::Connection(),
            "INSERT INTO \"BackupArchive\" (\"BackupDateTime\", \"VMID\", \"Type\", \"Status\", "
            "\"Volume\", \"TargetPath\", \"Duration\", \"Deleted\", \"Compressed\", \"TotalSize\") "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, '0')");
        insert.Bind(1, row.date)
            .Bind(2, row.vmid ? row.vmid : vmid)
            .Bind(3, row.type)
            .Bind(4, row.status)
            .Bind(5, row.volume)
            .Bind(6, std::string())
            .Bind(7, row.duration)
            .Bind(8, std::string(row.deleted ? "Y" : "N"))
            .Bind(9, std::string(row.compressed ? "Y" : "N"))
            .Execute();
        // The new row's ID is read from the same connection the insert ran on. It is then used for
        // the target folder and is also the return value.
        const int id = static_cast<int>(sqlite3_last_insert_rowid(TAppDB::Connection()));
        const std::string target = row.target.empty()
                                       ? row.volume + "/Tolvane/Archive/Office Desktop/" + std::to_string(id)
                                       : row.target;
        Exec("UPDATE \"BackupArchive\" SET \"TargetPath\" = ?2 WHERE \"ID\" = ?1", id, target);
        // Without the folder the row is still listed but fails validation. Tests use this to stand
        // for a moved or deleted archive.
        if (bWithFolder) {
            fs::create_directories(target);
            std::ofstream(target + "/Office Desktop.tvx") << "config";
            // The 6 passed here matches the six bytes of text written into the file above. The
            // details dialog lists this entry as its first file.
            TAppDB::AddFileToArchiveDetails(id, 1, "Office Desktop.vmx", 6, "");
        }
        return id;
    }
    // Binds the archive ID as ?1 and a text as ?2. It serves the single-column updates of one row.
    static void Exec(const char* sql, int id, const std::string& value) {
        TSqlStatement(TAppDB::Connection(), sql).Bind(1, id).Bind(2, value).Execute();
    }
    static std::string TargetOf(int id) { return TAppDB::BARecordforArchiveID(id).TargetPath; }
    // Writes job.metadata into the archive's folder, so that folder must already exist. The notes
    // start as "first notes", which the notes tests compare against.
    static void WriteMetaData(int id, const std::string& sVersion, bool bHot) {
        TJobMetaData md;
        md.Config = TargetOf(id) + "/job.metadata";
        md.configVersion = sVersion;
        md.hotBackup = bHot;
        md.notes = "first notes";
        md.Files = {{"Office Desktop.vmx", 6, ""}};
        TJobMetaDataReader::updateBackupMetaData(md);
    }

    // Clicks the main window's ShowAllBtn, then the Options window's archive button. The assertion
    // stops the test at once if the archive window did not become the visible one.
    void OpenArchiveWindow() const {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "BackupArchiveBtn");
        ASSERT_EQ(Visible(), frmVMBackupArchive);
    }
    QTableView* Grid() const { return Find<QTableView>(frmVMBackupArchive, "ArchiveGrid"); }
    // Reads display text through the model rather than the view, so hidden column 6, which holds
    // the archive ID, can be read too.
    std::string Cell(int row, int column) const {
        return Grid()->model()->index(row, column).data().toString().toStdString();
    }
    // Takes a snapshot of every model row and column, hidden ones included. Comparing whole
    // snapshots checks order and text in one expectation.
    std::vector<std::vector<std::string>> GridCells() const {
        std::vector<std::vector<std::string>> cells;
        for (int row = 0; row < Grid()->model()->rowCount(); ++row) {
            cells.emplace_back();
            for (int column = 0; column < Grid()->model()->columnCount(); ++column)
                cells.back().push_back(Cell(row, column));
        }
        return cells;
    }
    void SelectRow(int row) const {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowCentre(row));
    }
    // The click lands 40 pixels in from the left and 10 pixels below the row's top. That point is
    // inside the first column of any row at least that tall.
    QPoint RowCentre(int row) const { return {40, Grid()->rowViewportPosition(row) + 10}; }
    void RightClick(QPoint at) const { QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, at); }
    // Returns empty while the warning frame is hidden, so label text left behind by an earlier
    // warning does not count.
    std::string Warning() const {
        if (!Find(frmVMBackupArchive, "oArchiveWarningText")->isVisible())
            return "";
        return Find<QLabel>(frmVMBackupArchive, "oArchiveWarningLbl")->text().toStdString();
    }
    void ArchiveDetailEditClear() const { Find<QLineEdit>(frmVMBackupArchive, "ArchiveDetailEdit")->clear(); }
    int Bar() const { return Find<QProgressBar>(frmVMBackupArchive, "JobProgressBar")->value(); }
    std::string Detail() const {
        return Find<QLineEdit>(frmVMBackupArchive, "ArchiveDetailEdit")->text().toStdString();
    }
    // Every queued request as "type archive target".
    static std::vector<std::string> Queue() {
        TSqlStatement q(TAppDB::Connection(), "SELECT \"JobType\", \"ArchiveID\", \"TargetPath\", \"VMID\" "
                                              "FROM \"WorkQueue\" ORDER BY \"ID\"");
        std::vector<std::string> rows;
        while (q.Step())
            rows.push_back(std::to_string(q.Int(0)) + " " + std::to_string(q.Int(1)) + " " + q.Text(2));
        return rows;
    }
    // Builds the same form Queue produces. An empty target stands for requests that keep no
    // folder.
    static std::string Request(TJobType type, int id, const std::string& target) {
        return std::to_string(type) + " " + std::to_string(id) + " " + target;
    }
    // Sets the running job's start time. The window counts the running row's duration from this
    // time.
    static void SetJobStart(const std::string& sStart) {
        TSqlStatement(TAppDB::Connection(), "UPDATE \"System\" SET \"currentJobStartTime\" = ?1")
            .Bind(1, sStart)
            .Execute();
    }
    // The sizes are stored as text, like the literal '0' TotalSize the insert writes.
    static void SetCounters(int id, uint64_t total, uint64_t processed, const std::string& file) {
        TSqlStatement(TAppDB::Connection(),
                      "UPDATE \"BackupArchive\" SET \"TotalSize\" = ?2, \"ProcessedSize\" = ?3, "
                      "\"ProcessingFile\" = ?4 WHERE \"ID\" = ?1")
            .Bind(1, id)
            .Bind(2, std::to_string(total))
            .Bind(3, std::to_string(processed))
            .Bind(4, file)
            .Execute();
    }
    // Runs the click with the modal windows driven by the script; every step must have been used.
    template <class F> void WithModals(TModalScript& script, F click) const {
        // All of the script's steps must be used up inside the click. A click that opens fewer
        // modals leaves steps over and fails the check below.
        click();
        EXPECT_EQ(script.StepsLeft(), 0u);
    }
};

TEST_F(ArchiveWindowTest, GridListsArchivesByNewestIdentifierWithTheirTextsAndLeavesOutHiddenOnes) {
    // The oldest row, written with a volume and no folder. The next three rows are left out of the
    // grid: one is deleted, one belongs to another machine and one has a status the grid does not
    // list.
    const int week = AddArchive({.type = stDayOfWeek, .volume = "/Volumes/Backup"}, false);
    AddArchive({.deleted = true});
    AddArchive({.vmid = 99});
    AddArchive({.status = 42});
    const int imported = AddArchive({.date = "2019-01-02T03:04:05.000Z",
                                     .type = 0,
                                     .status = 7,
                                     .volume = "/volumes/Old/Volumes/x",
                                     .duration = 600},
                                    false);
    // The trailing spaces in this volume are expected to be trimmed in the Target column.
    const int other = AddArchive({.type = 6, .status = 2, .volume = "/srv/backup  "}, false);
    OpenArchiveWindow();

    const std::string may17 = ShownArchiveTime("2024-05-17T09:08:07.000Z");
    // Rows are ordered by newest ID first: other, imported, week. The Target text drops a leading
    // volumes folder in either letter case, and a duration of 600 s shows as 600 / 60 = 10 min.
    const std::vector<std::vector<std::string>> expected = {
        {may17, "Office Desktop", "/srv/backup", "Date", "Failed", "42 s", std::to_string(other)},
        {ShownArchiveTime("2019-01-02T03:04:05"), "Office Desktop", "Old/Volumes/x", "Date", "Imported",
         "10 min", std::to_string(imported)},
        {may17, "Office Desktop", "Backup", "Week", "Success", "42 s", std::to_string(week)},
    };
    EXPECT_EQ(GridCells(), expected);
    // Column 6 carries the archive ID in the model but stays out of view.
    EXPECT_TRUE(Grid()->isColumnHidden(6));
    std::vector<std::string> headers;
    for (int column = 0; column < 6; ++column)
        headers.push_back(Grid()->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(headers,
              (std::vector<std::string>{"Date", "Virtual Machine", "Target", "Type", "Status", "Duration"}));
    // When the window is shown, the top row, which is the newest, is selected.
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), other);
}

// The status column is as wide as its longest text in the grid's font, and the visible columns reach the
// grid's edge.
TEST_F(ArchiveWindowTest, EveryStatusFitsItsColumn) {
    // Writes a single row whose status reads Decompressed, the longest of the texts checked below.
    AddArchive({.status = 9});
    OpenArchiveWindow();
    EXPECT_EQ(Cell(0, 4), "Decompressed");
    const QFontMetrics metrics(Grid()->font());
    // Each status text plus a 10-pixel margin must fit inside the status column's width.
    for (const char* status : {"Decompressed", "Compressed", "Processing", "Imported"})
        EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(status)) + 10, Grid()->columnWidth(4))
            << status;
    // The six visible widths must add up to exactly the viewport width, leaving neither a gap nor
    // an overflow.
    int visible = 0;
    for (int column = 0; column < 6; ++column)
        visible += Grid()->columnWidth(column);
    EXPECT_EQ(visible, Grid()->viewport()->width());
}

TEST_F(ArchiveWindowTest, AnEmptyArchiveSelectsNothingAndValidatesNothing) {
    OpenArchiveWindow();
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), -1);
    EXPECT_EQ(Warning(), "");
    // Nothing selected: the requests do nothing.
    Click(frmVMBackupArchive, "RestoreButton");
    Click(frmVMBackupArchive, "DeleteButton");
    // With SelectedArchiveID at -1, no confirmation is asked and no request is queued.
    EXPECT_TRUE(dialogs.Texts().empty());
    EXPECT_TRUE(Queue().empty());
}

TEST_F(ArchiveWindowTest, SelectingARowValidatesItsArchiveOnceAndShowsTheWarningWithTheButtonsEnabled) {
    const int valid = AddArchive({});
    // Added second, so this archive is the newest and sits in row 0, while valid sits in row 1.
    const int gone = AddArchive({}, false);
    OpenArchiveWindow();
    // The newest archive is selected on show; its folder is not there.
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), gone);
    EXPECT_EQ(Warning(), "Unable to open backup archive at: " + TargetOf(gone) +
                             " Your backup might have been deleted or moved.");
    EXPECT_TRUE(Find(frmVMBackupArchive, "RestoreButton")->isEnabled());
    EXPECT_TRUE(Find(frmVMBackupArchive, "DeleteButton")->isEnabled());

    SelectRow(1);
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), valid);
    EXPECT_EQ(Warning(), "");
    // The same row again is not checked again; another row and back is.
    fs::remove_all(TargetOf(valid));
    SelectRow(1);
    EXPECT_EQ(Warning(), "");
    SelectRow(0);
    SelectRow(1);
    // Only the start of the message is matched, since more text follows the path.
    EXPECT_NE(Warning().find("Unable to open backup archive at: " + TargetOf(valid)), std::string::npos);
}

TEST_F(ArchiveWindowTest, ProgressFollowsTheJobReloadsOnceForItAndRefreshesItsRowWhenItEnds) {
    // The restored archive ends up in row 1 and newer in row 0.
    const int restored = AddArchive({});
    const int newer = AddArchive({});
    OpenArchiveWindow();
    ASSERT_EQ(frmVMBackupArchive->SelectedArchiveID(), newer);
    // The timer runs as soon as the window is shown, before any job exists.
    EXPECT_TRUE(frmVMBackupArchive->ProgressTimerActive());

    // A restore of the older archive starts.
    TAppDB::updateCurrentJob(true, restored, vmx, jtRestore);
    // The start lies 5.5 s in the past, and the row later expects 5 s, so the half second is
    // dropped.
    SetJobStart(DateTimeToISOZ(IncMilliSeconds(Now(), -5500)));
    SetCounters(restored, 8 * 1024, 2 * 1024, "Office Desktop.tvx");
    frmVMBackupArchive->ProgressUpdate();
    // RunID ties the job to its archive, and ActiveRow ties it to that archive's grid row.
    EXPECT_EQ(frmVMBackupArchive->RunID(), restored);
    EXPECT_EQ(frmVMBackupArchive->ActiveRow(), 1);
    // The user's selection stays on its archive across the reload.
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), newer);
    EXPECT_EQ(Bar(), 25); // 2 kB done and the 6-byte file in work of 8 kB
    EXPECT_EQ(Detail(), "Copying file Office Desktop.tvx - Completed 2 kB of 8 kB");

    // A later tick counts the time in the row; no reload for the same job.
    const int later = AddArchive({});
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Grid()->model()->rowCount(), 2);
    // While the job runs, the row shows time counted from the job start, not the stored 42 s.
    EXPECT_EQ(Cell(1, 5), "5 s");
    // The status column keeps the stored text while the job runs.
    EXPECT_EQ(Cell(1, 4), "Success");

    // The worker writes an error text: the detail line shows it.
    Exec("UPDATE \"BackupArchive\" SET \"Info\" = ?2 WHERE \"ID\" = ?1", restored, "Disk full");
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Detail(), "Disk full");

    // The job ends: the bar drops, the row shows the archive's own status and duration, and the detail
    // line how the job went as the activity log records it.
    TSqlStatement(TAppDB::Connection(),
                  "UPDATE \"BackupArchive\" SET \"Status\" = 6, \"Duration\" = 12 WHERE \"ID\" = ?1")
        .Bind(1, restored)
        .Execute();
    // Clearing the current job is what the next tick reads as the job's end.
    TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
    // This log entry supplies the outcome and text of the ended line checked below.
    TAppDB::WriteLog(vmx, bpFinished, bsSuccess, llSummary, "Restored");
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(frmVMBackupArchive->RunID(), -1);
    // The row takes the status 6 and duration 12 written above, read back from the database.
    EXPECT_EQ(Cell(1, 4), "Restored");
    EXPECT_EQ(Cell(1, 5), "12 s");
    EXPECT_EQ(Detail(), "Job for Office Desktop ended: Success - Restored");
    // Told once: a later tick leaves the line alone.
    ArchiveDetailEditClear();
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Detail(), "");

    // A compression of the newest archive: a new job reloads the grid, and its own percent is shown.
    TAppDB::updateCurrentJob(true, later, vmx, jtZip);
    TAppDB::updateCurrentJobProgress(37);
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Grid()->model()->rowCount(), 3);
    EXPECT_EQ(frmVMBackupArchive->ActiveRow(), 0);
    EXPECT_EQ(Bar(), 37);
    // A percent above 100 is not shown, and the bar keeps its last value.
    TAppDB::updateCurrentJobProgress(101);
    frmVMBackupArchive->ProgressUpdate();
    EXPECT_EQ(Bar(), 37);
}

// The job's own row leaves the grid before the tick that sees the job end (a delete): its status and
// duration go nowhere, least of all into the archive that now stands at its place.
TEST_F(ArchiveWindowTest, AJobWhoseRowIsGoneLeavesTheOtherRowsAsTheyAre) {
    // The older row, with a 7 s duration. It moves to row 0 once newer has left the grid.
    AddArchive({.duration = 7});
    const int newer = AddArchive({.date = "2024-05-18T09:08:07.000Z"});
    OpenArchiveWindow();
    TAppDB::updateCurrentJob(true, newer, vmx, jtDelete);
    frmVMBackupArchive->ProgressUpdate();
    ASSERT_EQ(frmVMBackupArchive->ActiveRow(), 0);

    // The worker, on its own connection, marks the archive deleted; the next tick reads the rows again.
    const TOtherConnection worker = OpenOtherConnection(sandbox.DatabasePath());
    ASSERT_TRUE(worker);
    TSqlStatement(worker.get(), "UPDATE \"BackupArchive\" SET \"Deleted\" = 'Y' WHERE \"ID\" = ?1")
        .Bind(1, newer)
        .Execute();
    // The job is still current at this tick, which drops the deleted row from the grid.
    frmVMBackupArchive->ProgressUpdate();
    // The job ends only now, after its row is already gone.
    TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
    frmVMBackupArchive->ProgressUpdate();
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    // Row 0 keeps its own status and its 7 s instead of taking the job's end values.
    EXPECT_EQ(Cell(0, 4), "Success");
    EXPECT_EQ(Cell(0, 5), "7 s");
}

// A backup that starts while the window is open: its row is selected for the user unless they picked a row
// since the window was shown, with the mouse (also the row selected already) or with the keys. The cases run
// in turn on the one window, left and shown again for each, so a row picked before it was left counts no
// more.
TEST_F(ArchiveWindowTest, TheNewBackupsRowIsSelectedUnlessTheUserPickedARow) {
    // One way of picking, or not picking, a row after the window is shown.
    struct TCase {
        const char* name;
        // Runs after the window is shown again and before the new backup's row is written.
        std::function<void()> pick;
        int pickedRow; // the row picked before the new one is listed; -1: none
    };
    // The newest row is selected on show, so a Down key moves the selection to row 1, the same row
    // the second click picks.
    const TCase cases[] = {
        {"nothing picked", [] {}, -1},
        {"a click on the row selected already", [this] { SelectRow(0); }, 0},
        {"a click on another row", [this] { SelectRow(1); }, 1},
        {"a key", [this] { QTest::keyClick(Grid(), Qt::Key_Down); }, 1},
        {"nothing picked since the window was shown again", [] {}, -1},
    };
    AddArchive({});
    AddArchive({});
    OpenArchiveWindow();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the window opened above. Each later case reopens it from Options
        // after the ShowAllBtn click that ends the previous case.
        if (Visible() != frmVMBackupArchive)
            Click(WindowForType(C_frmVMOptions), "BackupArchiveBtn");
        const std::vector<std::vector<std::string>> shown = GridCells();
        c.pick();
        // The picked row's archive ID comes from the hidden column of the snapshot taken before
        // the pick, because the rows shift once the new backup is listed.
        const int picked = c.pickedRow < 0 ? -1 : std::stoi(shown[static_cast<size_t>(c.pickedRow)][6]);
        // The worker starts a backup: its archive row first, then the job.
        const int made = AddArchive({.status = bsRunning});
        TAppDB::updateCurrentJob(true, made, vmx, jtOnDemand);
        frmVMBackupArchive->ProgressUpdate();
        // The tick reloads the grid for the new job, so the new archive is at the top.
        ASSERT_EQ(std::stoi(Cell(0, 6)), made);
        EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), picked < 0 ? made : picked);
        // The new archive has its folder, so whichever row ends up selected shows no warning and
        // keeps Delete usable.
        EXPECT_EQ(Warning(), "");
        EXPECT_TRUE(Find(frmVMBackupArchive, "DeleteButton")->isEnabled());
        // It ends; the choice stands.
        TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
        TSqlStatement(TAppDB::Connection(), "UPDATE \"BackupArchive\" SET \"Status\" = 1 WHERE \"ID\" = ?1")
            .Bind(1, made)
            .Execute();
        frmVMBackupArchive->ProgressUpdate();
        EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), picked < 0 ? made : picked);
        Click(frmVMBackupArchive, "ShowAllBtn");
    }
}

TEST_F(ArchiveWindowTest, TheProgressTimerRunsFromTheShowUntilTheWindowIsLeft) {
    OpenArchiveWindow();
    EXPECT_TRUE(frmVMBackupArchive->ProgressTimerActive());
    Click(frmVMBackupArchive, "ShowAllBtn");
    EXPECT_FALSE(frmVMBackupArchive->ProgressTimerActive());
    Click(WindowForType(C_frmVMOptions), "BackupArchiveBtn");
    EXPECT_TRUE(frmVMBackupArchive->ProgressTimerActive());
    // The back image returns to Options, just as ShowAllBtn leaves for the main window, and either
    // way the timer stops.
    Click(frmVMBackupArchive, "BackImg");
    EXPECT_EQ(Visible(), WindowForType(C_frmVMOptions));
    EXPECT_FALSE(frmVMBackupArchive->ProgressTimerActive());
}

// One context-menu request: the menu row it picks, whether it acts on the compressed archive, the
// job type expected in the queue, and the start of the question it asks.
struct TMenuRequest {
    int item;
    bool compressed;
    TJobType type;
    const char* question;
};

TEST_F(ArchiveWindowTest, MenuRequestsAreQueuedAfterTheirConfirmation) {
    // The same Compress entry, used on a compressed archive, is expected to ask to decompress and
    // to queue the unzip job.
    const TMenuRequest requests[] = {
        {TfrmVMBackupArchiveContextMenu::miDelete, false, jtDelete,
         "Are you sure you want to delete backup of VM"},
        {TfrmVMBackupArchiveContextMenu::miCompress, false, jtZip,
         "Are you sure you want to compress backup of VM"},
        {TfrmVMBackupArchiveContextMenu::miCompress, true, jtUnZip,
         "Are you sure you want to decompress backup of VM"},
    };
    const int plain = AddArchive({});
    // Added second, so the compressed archive is row 0 and plain is row 1.
    const int packed = AddArchive({.compressed = true});
    OpenArchiveWindow();
    for (const TMenuRequest& request : requests) {
        SCOPED_TRACE(request.question);
        const int id = request.compressed ? packed : plain;
        const std::string question = request.question + std::string("\nOffice Desktop from ") +
                                     ShownArchiveTime("2024-05-17T09:08:07.000Z") + "?";
        // Each request is answered No first, which must queue nothing, and then Yes. After the
        // pair, the queue's last entry is therefore this request.
        for (const TDialogAnswer answer : {TDialogAnswer::daNo, TDialogAnswer::daYes}) {
            dialogs.Clear();
            dialogs.Answer(answer);
            TModalScript script;
            // Checks that the fourth entry's text follows the archive's compressed flag, then
            // picks the request's item.
            script.Then([&](QWidget* menu) {
                auto* list = menu->findChild<QListWidget*>(QStringLiteral("ListBox1"));
                EXPECT_EQ(list->item(3)->text().toStdString(),
                          request.compressed ? "Decompress" : "Compress");
                ModalSteps::ChooseMenuItem(request.item)(menu);
            });
            WithModals(script, [&] { RightClick(RowCentre(request.compressed ? 0 : 1)); });
            // The right click also selects the row under the pointer.
            EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), id);
            ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{question});
            // The question's default answer is No.
            EXPECT_EQ(dialogs.Shown().front().request.defaultAnswer, TDialogAnswer::daNo);
        }
        // Only restores keep a target folder in the queue.
        ASSERT_FALSE(Queue().empty());
        EXPECT_EQ(Queue().back(), Request(request.type, id, ""));
    }
    // Three requests were made, each queued once by its Yes.
    EXPECT_EQ(Queue().size(), 3u);
}

// To a screen reader the menu is a menu: its window and its list hold one menu item per choice, with the
// item's text, and no separators; its keys and its look are those of the list.
TEST_F(ArchiveWindowTest, ToAScreenReaderTheMenuIsAMenuOfItsChoices) {
#ifdef __APPLE__
    // The text of the folder entry depends on the platform.
    const std::string showFolder = "Show In Finder";
#else
    const std::string showFolder = "Show in File Manager";
#endif
    const std::vector<std::string> choices = {"Add Notes...", "Get Info...", showFolder,
                                              "Decompress",   "Restore",     "Delete"};
    AddArchive({.compressed = true});
    OpenArchiveWindow();
    TModalScript script;
    script.Then([&](QWidget* menu) {
        auto* list = menu->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        // The menu window and its list are checked alike. Each must be a nameless popup menu whose
        // children are the six items, and each item must report the menu window as its parent.
        for (QObject* object : {static_cast<QObject*>(menu), static_cast<QObject*>(list)}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->role(), QAccessible::PopupMenu);
            EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "");
            std::vector<std::string> names;
            for (int index = 0; index < iface->childCount(); ++index) {
                QAccessibleInterface* item = iface->child(index);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->role(), QAccessible::MenuItem) << index;
                EXPECT_EQ(iface->indexOfChild(item), index);
                EXPECT_EQ(item->parent(), QAccessible::queryAccessibleInterface(menu));
                names.push_back(item->text(QAccessible::Name).toStdString());
            }
            EXPECT_EQ(names, choices);
        }
        // Every text is whole on the screen, past the items' indent.
        for (int row = 0; row < list->count(); ++row)
            EXPECT_GE(list->visualItemRect(list->item(row)).width() - 10,
                      list->fontMetrics().horizontalAdvance(list->item(row)->text()))
                << row;
        // The arrow keys pass the separators; the item under the highlight is the current one.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
        // After four Down presses the current list item is Restore. Its accessible child, index 4
        // among the six choices, must be the only one of the two checked that is hot-tracked.
        for (int press = 0; press < 4; ++press)
            QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentItem()->text().toStdString(), "Restore");
        EXPECT_TRUE(iface->child(4)->state().hotTracked);
        EXPECT_FALSE(iface->child(3)->state().hotTracked);
        // A screen reader presses an item as a click does.
        iface->child(5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    dialogs.Answer(TDialogAnswer::daNo);
    WithModals(script, [&] { RightClick(RowCentre(0)); });
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts().front().rfind("Are you sure you want to delete backup of VM", 0), 0u);
}

TEST_F(ArchiveWindowTest, TheMenuSelectsTheLastRowBelowTheRowsAndEscapeDoesNothing) {
    const int oldest = AddArchive({});
    AddArchive({});
    OpenArchiveWindow();
    TModalScript script;
    script.Then([](QWidget* menu) { QTest::keyClick(menu->findChild<QListWidget*>(), Qt::Key_Escape); });
    // A point 5 pixels above the viewport's bottom lies below both rows, and a click there selects
    // the last row, which is the oldest.
    WithModals(script, [&] { RightClick({40, Grid()->viewport()->height() - 5}); });
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), oldest);
    EXPECT_TRUE(dialogs.Texts().empty());
    EXPECT_TRUE(Queue().empty());
    // Closing the menu must turn the window's timer event back on.
    EXPECT_TRUE(frmVMBackupArchive->TimerEventEnabled());
}

TEST_F(ArchiveWindowTest, RestoreAsksThenQueuesIntoTheChosenFolderAndAsksHowForARunningBackup) {
    const int shutDown = AddArchive({});
    const int hot = AddArchive({});
    const int firstRelease = AddArchive({});
    // Rows are ordered newest first: compressed in row 0, firstRelease in row 1, hot in row 2 and
    // shutDown in row 3.
    AddArchive({.compressed = true});
    // Only hot and firstRelease get metadata; shutDown has none.
    WriteMetaData(hot, "1.2", true);
    WriteMetaData(firstRelease, "1.0", false);
    // firstRelease also gets a snapshot file naming the temporary snapshot.
    std::ofstream(TargetOf(firstRelease) + "/Office Desktop.vmsd")
        << "snapshot0.displayName = \"" << cTemporarySnapshotName << "\"\n";
    const std::string folder = sandbox.Home() + "/Restores";
    fs::create_directories(folder);
    OpenArchiveWindow();
    const auto restoreRow = [&](int row) {
        SelectRow(row);
        Click(frmVMBackupArchive, "RestoreButton");
    };

    // Compressed: a message, nothing asked.
    restoreRow(0);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{
                  "This VM has been compressed and first has to be decompressed before you can restore."});
    // No, and a cancelled folder chooser: nothing at all.
    dialogs.Clear();
    dialogs.Answer(TDialogAnswer::daNo);
    restoreRow(3);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Are you sure you want to restore a backup of VM\nOffice "
                                       "Desktop from " +
                                       ShownArchiveTime("2024-05-17T09:08:07.000Z") + "?"});
    {
        TModalScript script;
        script.Then(ModalSteps::CancelChooser());
        dialogs.Answer(TDialogAnswer::daYes);
        WithModals(script, [&] { restoreRow(3); });
    }
    EXPECT_TRUE(Queue().empty());

    // A shut-down backup goes to the chosen folder as it is.
    {
        TModalScript script;
        script.Then([&](QWidget* chooser) {
            EXPECT_EQ(chooser->windowTitle().toStdString(),
                      "Please select a folder where you want to restore your Virtual Machine");
            // The window's timer event stays off while the chooser is open.
            EXPECT_FALSE(frmVMBackupArchive->TimerEventEnabled());
            ModalSteps::ChooseFolder(folder)(chooser);
        });
        dialogs.Answer(TDialogAnswer::daYes);
        WithModals(script, [&] { restoreRow(3); });
    }
    // The shut-down archive, with a chosen folder, asks nothing more and queues a plain restore
    // into that folder.
    ASSERT_EQ(Queue(), std::vector<std::string>{Request(jtRestore, shutDown, folder)});

    // A running backup: running state, shut-down state, and cancelled.
    const auto restoreHot = [&](TModalScript::TStep choice) {
        TModalScript script;
        script.Then(ModalSteps::ChooseFolder(folder)).Then(std::move(choice));
        dialogs.Answer(TDialogAnswer::daYes);
        WithModals(script, [&] { restoreRow(2); });
    };
    restoreHot([](QWidget* dialog) {
        // For this archive the shut-down choice is preselected and no error box shows.
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("ShutdownRadio"))->isChecked());
        EXPECT_FALSE(dialog->findChild<QFrame*>(QStringLiteral("ErrorBox"))->isVisible());
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("RunningRadio")), Qt::LeftButton);
        ModalSteps::ClickButton("ContinueBtn")(dialog);
    });
    // Continuing without changing the choice queues a plain restore.
    restoreHot(ModalSteps::ClickButton("ContinueBtn"));
    dialogs.Clear();
    // Both Cancel and closing the dialog queue nothing and tell the user the restore was
    // cancelled.
    restoreHot(ModalSteps::ClickButton("CancelBtn"));
    EXPECT_EQ(dialogs.Texts().back(), "Restore was cancelled.");
    restoreHot([](QWidget* dialog) { dialog->close(); });
    EXPECT_EQ(dialogs.Texts().back(), "Restore was cancelled.");

    // A running backup of the first release restores only in the shut-down state.
    {
        TModalScript script;
        script.Then(ModalSteps::ChooseFolder(folder)).Then([](QWidget* dialog) {
            auto* running = dialog->findChild<QRadioButton*>(QStringLiteral("RunningRadio"));
            EXPECT_FALSE(running->isEnabled());
            EXPECT_TRUE(dialog->findChild<QFrame*>(QStringLiteral("ErrorBox"))->isVisible());
            // Clicking the disabled running choice changes nothing, so Continue queues a plain
            // restore.
            QTest::mouseClick(running, Qt::LeftButton);
            ModalSteps::ClickButton("ContinueBtn")(dialog);
        });
        dialogs.Answer(TDialogAnswer::daYes);
        WithModals(script, [&] { restoreRow(1); });
    }
    // Only the running choice queued jtRestoreRunning, and the two cancels added nothing.
    EXPECT_EQ(Queue(), (std::vector<std::string>{
                           Request(jtRestore, shutDown, folder), Request(jtRestoreRunning, hot, folder),
                           Request(jtRestore, hot, folder), Request(jtRestore, firstRelease, folder)}));
    // The timer event is back on once every modal has closed.
    EXPECT_TRUE(frmVMBackupArchive->TimerEventEnabled());
}

TEST_F(ArchiveWindowTest, TheRestoreFolderChooserStartsAtHomeThenWhereTheUserChoseLast) {
    AddArchive({});
    const std::string folder = sandbox.Home() + "/Restores";
    fs::create_directories(folder);
    OpenArchiveWindow();
    std::vector<std::string> starts;
    const auto restore = [&](TModalScript::TStep choice) {
        TModalScript script;
        // Records the folder each chooser opens at before acting on it.
        script.Then([&starts, choice](QWidget* chooser) {
            starts.push_back(qobject_cast<QFileDialog*>(chooser)->directory().absolutePath().toStdString());
            choice(chooser);
        });
        dialogs.Answer(TDialogAnswer::daYes);
        WithModals(script, [&] { Click(frmVMBackupArchive, "RestoreButton"); });
    };
    restore(ModalSteps::CancelChooser());
    restore(ModalSteps::ChooseFolder(folder));
    restore(ModalSteps::CancelChooser());
    // A cancel leaves the start folder as it was, while a chosen folder becomes the next start.
    EXPECT_EQ(starts, (std::vector<std::string>{sandbox.Home(), sandbox.Home(), folder}));
    EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(ArchiveWindowTest, ShowInFolderOpensOnlyAnExistingArchiveFolder) {
    const int there = AddArchive({});
    // The newer archive without a folder is row 0, and there is row 1.
    AddArchive({}, false);
    OpenArchiveWindow();
    TModalScript script;
    script.Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miShowInFinder))
        .Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miShowInFinder));
    WithModals(script, [&] {
        RightClick(RowCentre(0));
        RightClick(RowCentre(1));
    });
    // opened records what the window asked to open. The right click on the missing folder added
    // nothing.
    EXPECT_EQ(opened, std::vector<std::string>{TargetOf(there)});
}

TEST_F(ArchiveWindowTest, DetailsListTheFilesAndNotesAreSavedInTheDatabaseAndTheMetadata) {
    const int id = AddArchive({});
    // These join the 6-byte entry AddArchive made, and the details grid is expected to list all
    // three in that order.
    TAppDB::AddFileToArchiveDetails(id, 2, "backupSnapshot/Virtual Disk-s001.vmdk", 0, "");
    TAppDB::AddFileToArchiveDetails(id, 3, "Virtual Disk.vmdk", 5 * 1024 * 1024, "");
    // The total is set apart from the file sizes, and the dialog's Total Size shows this value, 3
    // MB.
    TAppDB::UpdateBackupArchiveTotalSize(id, 3 * 1024 * 1024);
    TAppDB::updateBackupArchiveComments(id, "first notes");
    WriteMetaData(id, "1.2", false);
    OpenArchiveWindow();

    TModalScript script;
    script.Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miGetInfo))
        .Then([](QWidget* details) {
            EXPECT_EQ(details->windowTitle().toStdString(), "Backup Archive Details");
            EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("MachineLbl"))->text().toStdString(),
                      "Machine: Office Desktop");
            EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("SizeLbl"))->text().toStdString(),
                      "Total Size: 3 MB");
            // An uncompressed archive hides the compressed size.
            EXPECT_FALSE(details->findChild<QLabel*>(QStringLiteral("CompressedSizeLbl"))->isVisible());
            auto* grid = details->findChild<QTableWidget*>(QStringLiteral("ArchiveDetailsGrid"));
            std::vector<std::string> rows;
            for (int row = 0; row < grid->rowCount(); ++row)
                rows.push_back(grid->item(row, 0)->text().toStdString() + " " +
                               grid->item(row, 1)->text().toStdString());
            // 6 bytes is expected as 1 kB while 0 bytes stays 0 kB, and 5 * 1024 * 1024 bytes
            // shows as 5 MB.
            EXPECT_EQ(rows, (std::vector<std::string>{"Office Desktop.vmx 1 kB",
                                                      "backupSnapshot/Virtual Disk-s001.vmdk 0 kB",
                                                      "Virtual Disk.vmdk 5 MB"}));
            ModalSteps::ClickButton("CloseBtn")(details);
        })
        .Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miAddNotes))
        .Then([](QWidget* notes) {
            auto* memo = notes->findChild<QPlainTextEdit*>(QStringLiteral("CommentsMemo"));
            EXPECT_EQ(memo->toPlainText().toStdString(), "first notes");
            // An uncompressed archive shows no warning in the notes dialog.
            EXPECT_FALSE(notes->findChild<QFrame*>(QStringLiteral("oArchiveWarningText"))->isVisible());
            // Esc keeps the dialog: "Done" is the only way out.
            QTest::keyClick(memo, Qt::Key_Escape);
            EXPECT_TRUE(notes->isVisible());
            memo->setPlainText(QStringLiteral("Before the upgrade.\nKeep it."));
            ModalSteps::ClickButton("CloseBtn")(notes);
        });
    // Two right clicks on row 0, one for each pair of menu and dialog steps: details first, then
    // notes.
    WithModals(script, [&] {
        RightClick(RowCentre(0));
        RightClick(RowCentre(0));
    });
    // The edited notes are saved both in the database and in job.metadata.
    EXPECT_EQ(TAppDB::BACommentforArchiveID(id), "Before the upgrade.\nKeep it.");
    EXPECT_EQ(TJobMetaDataReader::Read(TargetOf(id) + "/job.metadata").notes,
              "Before the upgrade.\nKeep it.");
}

TEST_F(ArchiveWindowTest, NotesOfACompressedArchiveGoToTheDatabaseOnly) {
    const int id = AddArchive({.compressed = true});
    WriteMetaData(id, "1.2", false);
    OpenArchiveWindow();
    TModalScript script;
    script.Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miAddNotes))
        .Then([](QWidget* notes) {
            EXPECT_EQ(notes->findChild<QLabel*>(QStringLiteral("oArchiveWarningLbl"))->text().toStdString(),
                      "Backup is compressed, edits to notes are only saved in the database");
            notes->findChild<QPlainTextEdit*>(QStringLiteral("CommentsMemo"))
                ->setPlainText(QStringLiteral("packed"));
            ModalSteps::ClickButton("CloseBtn")(notes);
        });
    WithModals(script, [&] { RightClick(RowCentre(0)); });
    EXPECT_EQ(TAppDB::BACommentforArchiveID(id), "packed");
    // The metadata file still holds what WriteMetaData wrote.
    EXPECT_EQ(TJobMetaDataReader::Read(TargetOf(id) + "/job.metadata").notes, "first notes");
}

TEST_F(ArchiveWindowTest, ADatabaseErrorInATickIsShownOnceWhileItsDialogIsOpen) {
    OpenArchiveWindow();
    // Without the System table the window's database access during a tick fails.
    TSqlStatement(TAppDB::Connection(), "DROP TABLE \"System\"").Execute();
    // The error's dialog stays open while the timer ticks on.
    std::vector<std::string> shown;
    // The handler ticks again while its dialog is up, as the running timer would.
    TMessageDialogs::SetHandler([&](const TDialogRequest& request) {
        shown.push_back(request.sText);
        frmVMBackupArchive->ProgressTimerTick();
        return TDialogAnswer::daOK;
    });
    frmVMBackupArchive->ProgressTimerTick();
    // The nested tick adds no second dialog while the first error is open.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(Visible(), frmVMBackupArchive);
    // The next tick reports again.
    frmVMBackupArchive->ProgressTimerTick();
    EXPECT_EQ(shown.size(), 2u);
    // Removes the handler set above, so later dialogs no longer reach this test's state.
    TMessageDialogs::SetHandler(nullptr);
}

TEST_F(ArchiveWindowTest, HelpOpensTheArchivePage) {
    OpenArchiveWindow();
    Click(frmVMBackupArchive, "HelpBtn");
    // Help asks to open exactly one address, the archive documentation page.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.tolvane.com/documentation/backup-archive/"});
}

} // namespace
