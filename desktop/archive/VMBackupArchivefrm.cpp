/*
 * Shows the backup archive as a grid read from the database and follows the running backup job.
 * FormShow resets the state, loads the grid, selects the first row and starts the progress timer
 * after a short delay. Each tick polls the current job, reloads the grid when the database changed
 * or a new job began, and updates the bar, the detail line and the job row. Selecting a row
 * validates its archive, which enables Restore and Delete or shows a warning. The buttons and the
 * right-click menu queue delete, compress, decompress and restore jobs once confirmed, or open the
 * details and notes dialogs.
 */
#include "desktop/archive/VMBackupArchivefrm.h"

#include "db/AppDBArchive.h"
#include "db/AppDBBackupStatus.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "desktop/archive/ArchiveCommentsfrm.h"
#include "desktop/archive/ArchiveContextMenufrm.h"
#include "desktop/archive/ArchiveDetailsfrm.h"
#include "desktop/archive/ArchiveGridModel.h"
#include "desktop/archive/ArchiveGridQuery.h"
#include "desktop/archive/ArchiveGridText.h"
#include "desktop/archive/ArchiveProgress.h"
#include "desktop/archive/ArchiveSummary.h"
#include "desktop/archive/JobEnds.h"
#include "desktop/archive/RestoreRunningfrm.h"
#include "desktop/archive/SelectDirectory.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/widgets/ColumnFit.h"
#include "desktop/widgets/CutTextDelegate.h"
#include "desktop/widgets/ShownDateTime.h"
#include "desktop/widgets/WarningStrip.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "metadata/JobMetaDataReader.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Shared left edge and width, so the grid, the detail line and the warning strip line up.
constexpr int cLeft = 16;
constexpr int cWidth = 609;

} // namespace

TfrmVMBackupArchive::TfrmVMBackupArchive()
    : TNavigableWindow(C_frmVMBackupArchive, "frmVMBackupArchive", QStringLiteral("Backup Archive")) {
    BuildGrid();
    BuildFooter();

    ProgressTimer.setInterval(cProgressIntervalMs);
    connect(&ProgressTimer, &QTimer::timeout, this, [this] { ProgressTimerTick(); });
    // The timer starts a moment after the window is shown, without holding up the event loop.
    m_timerStart.setSingleShot(true);
    m_timerStart.setInterval(cTimerStartDelayMs);
    // Because the progress timer is started by this single-shot timer, StopProgressTimer can also
    // cancel a start that is still pending.
    connect(&m_timerStart, &QTimer::timeout, &ProgressTimer, qOverload<>(&QTimer::start));
}

void TfrmVMBackupArchive::BuildGrid() {
    m_model = new TArchiveGridModel(this);
    ArchiveGrid = new QTableView(this);
    ArchiveGrid->setObjectName(QStringLiteral("ArchiveGrid"));
    ArchiveGrid->setGeometry(cLeft, 56, cWidth, 345);
    ArchiveGrid->setModel(m_model);
    ArchiveGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ArchiveGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ArchiveGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ArchiveGrid->setAlternatingRowColors(true);
    ArchiveGrid->setShowGrid(true);
    ArchiveGrid->setWordWrap(false);
    // Long texts keep both ends and show whole as their tool tip; a long target keeps its end, where the
    // disk's name is.
    ArchiveGrid->setItemDelegate(new TCutTextDelegate(ArchiveGrid, Qt::ElideMiddle));
    // Only the target column uses ElideLeft; every other column uses the ElideMiddle delegate set
    // just before.
    ArchiveGrid->setItemDelegateForColumn(TArchiveGridModel::colTarget,
                                          new TCutTextDelegate(ArchiveGrid, Qt::ElideLeft));
    ArchiveGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The columns fit the grid, so a horizontal bar shows only once the user widens one.
    ArchiveGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ArchiveGrid->verticalHeader()->hide();
    ArchiveGrid->verticalHeader()->setDefaultSectionSize(21);
    ArchiveGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = ArchiveGrid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // One sample per schedule type, from stUndefined to stOnDemand, so the type column can be
    // sized for its widest name.
    std::vector<QString> types;
    for (int type = stUndefined; type <= stOnDemand; ++type)
        types.push_back(QString::fromLatin1(ScheduleTypeToString(type)));
    FitColumnsToFonts(ArchiveGrid, {{129, {WidestDateSample(ShortDateLongTime)}},
                                    {152, MachineNameSamples()},
                                    {104, {}},
                                    {80, types},
                                    {64, SampleTexts(TAppDB::StatusDescriptions())},
                                    {64, {QStringLiteral("1440 min")}},
                                    {100, {}}});
    // The ID column is hidden; rows are tied to archives through the model's Row(row).ID.
    ArchiveGrid->setColumnHidden(TArchiveGridModel::colID, true);
    connect(ArchiveGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            GuardedSlot(HandlerName("ArchiveGridSelChanged"), [this] { ArchiveGridSelChanged(); }));
    // The filter on the viewport lets eventFilter see presses on the rows and on the empty area
    // below them.
    ArchiveGrid->viewport()->installEventFilter(this);
}

void TfrmVMBackupArchive::BuildFooter() {
    ArchiveDetailEdit = new QLineEdit(this);
    ArchiveDetailEdit->setObjectName(QStringLiteral("ArchiveDetailEdit"));
    ArchiveDetailEdit->setGeometry(cLeft, 408, cWidth, 22);
    // The detail line only displays: it never takes focus and stays disabled, and ShowJobProgress
    // and ShowJobEnd write into it.
    ArchiveDetailEdit->setFocusPolicy(Qt::NoFocus);
    ArchiveDetailEdit->setEnabled(false);

    AddHelpButton(QRect(cLeft, 437, 22, 22), [this] { HelpBtnClick(); });

    JobProgressBar = new QProgressBar(this);
    JobProgressBar->setObjectName(QStringLiteral("JobProgressBar"));
    // The 8 pixel bar starts 7 pixels into the 22 pixel footer row at y 437, so it spans 444 to
    // 452, about the row's middle.
    JobProgressBar->setGeometry(184, 437 + 7, 264, 8);
    JobProgressBar->setRange(0, 100);
    JobProgressBar->setValue(0);
    JobProgressBar->setTextVisible(false);

    RestoreButton = new QPushButton(tr("Restore"), this);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setGeometry(461, 435, 80, 26);
    DeleteButton = new QPushButton(tr("Delete"), this);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    DeleteButton->setGeometry(545, 435, 80, 26);
    OnClick(RestoreButton, "RestoreButtonClick", [this] { RestoreSelectedRow(); });
    OnClick(DeleteButton, "DeleteButtonClick", [this] { DeleteSelectedRow(); });

    oArchiveWarningText =
        new TWarningStrip(this, "oArchiveWarningText", QRect(cLeft, 465, cWidth, 32), "oArchiveWarningLbl",
                          QRect(16, 0, 577, 31), tr("Backup has a problem"));
}

void TfrmVMBackupArchive::FormShow() {
    // Every show starts with no known job archive, job row or handled row.
    FRunID = -1;
    FActiveRow = -1;
    FLastRow = -1;
    JobProgressBar->setValue(0);
    FbTimerEventEnabled = true;
    // Stops a timer left from an earlier show, so no tick runs while the state is being reset; the
    // delayed start at the end brings it back.
    StopProgressTimer();
    HideError();
    ArchiveDetailEdit->clear();
    // The job is polled before the grid loads, so LoadGrid can take FRunID from it and find the
    // running job's row.
    PollCurrentJobStatus();
    m_changes.Reset();
    // Log entries from before this show count as seen, so ShowJobEnd reports only jobs that end
    // while the window is open.
    m_iSeenLogID = HighestLogID();
    const int rows = LoadGridFromDatabase();
    m_jobRow.Reset();
    if (rows > 0) {
        // LoadGrid may have set FLastRow for a kept selection; -1 makes the next
        // OnChangeArchiveRow run its checks.
        FLastRow = -1;
        SelectGridRow(0);
        // Selecting a row that is already selected emits no selectionChanged, so FLastRow is still
        // -1 and the checks are run here directly.
        if (FLastRow == -1)
            OnChangeArchiveRow(0);
    }
    m_timerStart.start();
}

void TfrmVMBackupArchive::StopProgressTimer() {
    m_timerStart.stop();
    ProgressTimer.stop();
}

// Navigating away stops polling before the base class moves on; FormShow restarts it next time.
void TfrmVMBackupArchive::BackImgClick() {
    StopProgressTimer();
    TNavigableWindow::BackImgClick();
}

void TfrmVMBackupArchive::FwdImgClick() {
    StopProgressTimer();
    TNavigableWindow::FwdImgClick();
}

void TfrmVMBackupArchive::ShowAllBtnClick() {
    StopProgressTimer();
    TNavigableWindow::ShowAllBtnClick();
}

void TfrmVMBackupArchive::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/backup-archive/"));
}

int TfrmVMBackupArchive::LoadGridFromDatabase() {
    return LoadGrid(false);
}

int TfrmVMBackupArchive::LoadGrid(bool bKeepSameRows) {
    // The running job's archive and start time are remembered; ProgressUpdate compares against
    // them to tell a new job from the same one.
    if (FCurrentJob.JobActive) {
        FRunID = FCurrentJob.JobArchiveID;
        m_sRunStart = FCurrentJob.JobStartTime;
    }
    // The archive the user has selected stays selected across a reload.
    const int selectedID = SelectedArchiveID();
    std::vector<TArchiveGridRow> rows = ReadArchiveGridRows();
    // A full load always replaces the rows; a refresh leaves the model alone when the rows are the
    // same and clears FActiveRow only when they changed.
    if (!bKeepSameRows)
        m_model->SetRows(std::move(rows));
    else if (m_model->SetRowsIfChanged(std::move(rows)))
        FActiveRow = -1; // the rows moved: the running job's row is found again below
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int id = m_model->Row(row).ID;
        if (id == FRunID)
            FActiveRow = row;
        // The kept archive is reselected with the selection signals blocked and FLastRow set to
        // its row, so it is not validated again; IDs of 0 or below are never matched.
        if (id == selectedID && selectedID > 0) {
            const QSignalBlocker blocker(ArchiveGrid->selectionModel());
            SelectGridRow(row);
            FLastRow = row;
        }
    }
    return m_model->rowCount();
}

bool TfrmVMBackupArchive::IsGridRow(int iRow) const {
    return iRow >= 0 && iRow < m_model->rowCount();
}

void TfrmVMBackupArchive::SelectGridRow(int iRow) {
    // std::exchange keeps the outer value, so a nested call does not clear the flag while an outer
    // selection is still running.
    const bool bWasSelecting = std::exchange(m_bSelectingRow, true);
    ArchiveGrid->selectRow(iRow);
    m_bSelectingRow = bWasSelecting;
}

int TfrmVMBackupArchive::SelectedGridRow() const {
    const QModelIndexList selected = ArchiveGrid->selectionModel()->selectedRows();
    // -1 when nothing is selected; with single selection there is at most one selected row.
    return selected.isEmpty() ? -1 : selected.front().row();
}

int TfrmVMBackupArchive::SelectedArchiveID() const {
    const int row = SelectedGridRow();
    if (m_model->rowCount() == 0 || row < 0)
        return -1;
    return m_model->Row(row).ID;
}

void TfrmVMBackupArchive::ArchiveGridSelChanged() {
    // A change that the window did not make is the user's (keys, or the mouse).
    if (!m_bSelectingRow)
        m_jobRow.UserChose();
    // -1 is passed on when the selection was cleared.
    OnChangeArchiveRow(SelectedGridRow());
}

void TfrmVMBackupArchive::OnChangeArchiveRow(int iRow) {
    if (m_model->rowCount() == 0)
        return;
    // Work is done only when the row changes; callers set FLastRow to -1 to force the checks for
    // the same row.
    if (iRow != FLastRow) {
        // An out-of-range row, such as -1 for a cleared selection, gives id 0 and disables the
        // buttons.
        const int id = IsGridRow(iRow) ? m_model->Row(iRow).ID : 0;
        if (id <= 0) {
            DisableButtons();
        } else {
            TArchiveValid valid;
            {
                const TPollingPause pause(*this);
                valid = TAppDB::ValidateBackupArchive(id);
            }
            // The buttons are enabled whether or not validation found a problem; a problem only
            // adds the warning.
            EnableButtons();
            if (valid.err)
                ShowError(valid.Warning);
            else
                HideError();
        }
    }
    // Set also when the buttons were disabled, so the same row is not handled twice.
    FLastRow = iRow;
}

void TfrmVMBackupArchive::EnableButtons() {
    RestoreButton->setEnabled(true);
    DeleteButton->setEnabled(true);
}

void TfrmVMBackupArchive::DisableButtons() {
    RestoreButton->setEnabled(false);
    DeleteButton->setEnabled(false);
}

void TfrmVMBackupArchive::ShowError(const std::string& Message) {
    oArchiveWarningText->ShowWarning(Message);
}

void TfrmVMBackupArchive::HideError() {
    oArchiveWarningText->HideWarning();
}

void TfrmVMBackupArchive::PollCurrentJobStatus() {
    FCurrentJob = TAppDB::readCurrentJob();
}

void TfrmVMBackupArchive::UpdateActiveArchiveGridRowTimeSpend(int iDuration) {
    // Does nothing until the running job's row is known.
    if (IsGridRow(FActiveRow))
        m_model->SetDurationText(FActiveRow, DurationSecondsToString(iDuration));
}

void TfrmVMBackupArchive::UpdateActiveArchiveGridRowStatus(int ArchiveID) {
    if (ArchiveID <= 0)
        return;
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
    // The archive must exist and the job's row must be known; a missing status record leaves the
    // status text as it was, but the duration is still set.
    if (!IsGridRow(FActiveRow) || archive.ID < 0)
        return;
    const TBackupStatusRecord status = TAppDB::StatusRecordByID(archive.Status);
    if (status.ID >= 0)
        m_model->SetStatusText(FActiveRow, status.Description);
    // The finished job's own duration replaces the time counted by the ticks.
    m_model->SetDurationText(FActiveRow, DurationSecondsToString(archive.Duration));
}

void TfrmVMBackupArchive::ProgressTimerTick() {
    if (m_bInTick)
        return;
    struct TInTick {
        bool& bFlag;
        ~TInTick() { bFlag = false; }
    } inTick{m_bInTick = true};
    Guarded(HandlerName("ProgressUpdate"), [this] { ProgressUpdate(); });
}

void TfrmVMBackupArchive::ProgressUpdate() {
    // While FbTimerEventEnabled is false, ticks do nothing.
    if (!FbTimerEventEnabled)
        return;
    PollCurrentJobStatus();
    const int id = FCurrentJob.JobArchiveID;
    // A job that began and ended between two ticks shows only as a change of the database: the grid is read
    // whenever the worker changed anything, and once for every job that starts.
    const bool newJob = FCurrentJob.JobActive && (id != FRunID || FCurrentJob.JobStartTime != m_sRunStart);
    const bool changed = m_changes.Changed();
    if (changed || newJob)
        RefreshGrid();
    // Once the job is over its archive ID is no longer positive, and ShowJobProgress returns at
    // once.
    ShowJobProgress(id);
    if (FCurrentJob.JobActive)
        return;
    // The worker clears the job's archive with the job: the row is refreshed from its own archive.
    const int finishedID = FRunID;
    // Cleared so that a later job, even on the same archive, is picked up again by LoadGrid.
    FRunID = -1;
    // Example: FRunID was 12 and the polled archive is 0 once the job ended, so the row of archive
    // 12 gets its final status and duration. With no remembered run the polled ID is used, and a
    // non-positive one is ignored.
    UpdateActiveArchiveGridRowStatus(finishedID > 0 ? finishedID : id);
    JobProgressBar->setValue(0);
    // An end message is looked for when the database changed or a remembered job just ended.
    if (changed || finishedID > 0)
        ShowJobEnd();
}

void TfrmVMBackupArchive::ShowJobProgress(int ArchiveID) {
    if (ArchiveID <= 0)
        return;
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
    if (archive.ID < 0)
        return;
    // ProgressTick works out the bar value, the detail text and the elapsed seconds from the job,
    // its archive, the size of its current file and the time; no bar value leaves the bar as it
    // is.
    const TProgressTick tick = ProgressTick(FCurrentJob, archive, CurrentFileSize(archive), Now());
    if (tick.iBar)
        JobProgressBar->setValue(*tick.iBar);
    ArchiveDetailEdit->setText(ToQString(tick.sDetail));
    UpdateActiveArchiveGridRowTimeSpend(tick.iSeconds);
}

void TfrmVMBackupArchive::RefreshGrid() {
    const int before = SelectedGridRow();
    // The selected row's contents and the IDs before the reload are kept for the comparisons after
    // it.
    const std::optional<TArchiveGridRow> selected =
        before < 0 ? std::nullopt : std::optional<TArchiveGridRow>(m_model->Row(before));
    const std::vector<int> idsBefore = m_model->IDs();
    LoadGrid(true);
    // m_jobRow decides from the IDs before and after the reload and the running job's archive
    // whether the job's row is selected; -1 means it is not.
    const int jobRow = m_jobRow.RowToSelect(idsBefore, m_model->IDs(), FRunID);
    if (jobRow >= 0 && jobRow != SelectedGridRow()) {
        // The selection logic runs for the job's row as for any other selection.
        FLastRow = -1;
        SelectGridRow(jobRow);
        // The selection signal has already run OnChangeArchiveRow for the job's row.
        return;
    }
    const int row = SelectedGridRow();
    if (row < 0) {
        // A grid that had no selection before and has none now needs nothing done.
        if (selected) {
            // The archive the user had selected is gone: nothing is left to restore or delete.
            FLastRow = -1;
            DisableButtons();
            HideError();
        }
        return;
    }
    // The same archive is still selected but SameStoredValues finds its stored values changed, so
    // the row is validated again by forcing FLastRow to -1.
    if (selected && !SameStoredValues(*selected, m_model->Row(row))) {
        FLastRow = -1;
        OnChangeArchiveRow(row);
    }
}

void TfrmVMBackupArchive::ShowJobEnd() {
    const std::optional<TJobEnd> end = JobEndAfter(m_iSeenLogID);
    if (!end)
        return;
    // Remembering the entry's log ID makes each job end show only once.
    m_iSeenLogID = end->LogID;
    ArchiveDetailEdit->setText(ToQString(end->sText));
}

bool TfrmVMBackupArchive::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ArchiveGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        // A click on a row is the user's choice, also on the row that is selected already.
        if (press->button() == Qt::LeftButton && ArchiveGrid->rowAt(press->position().toPoint().y()) >= 0)
            m_jobRow.UserChose();
        if (press->button() == Qt::RightButton) {
            Guarded(HandlerName("ArchiveGridMouseDown"), [this, press] { ArchiveGridMouseDown(press); });
            // Right presses are consumed so the view does not handle them; ArchiveGridMouseDown
            // does the selecting itself. Other presses go on to the base class.
            return true;
        }
    }
    return TNavigableWindow::eventFilter(watched, event);
}

void TfrmVMBackupArchive::ArchiveGridMouseDown(QMouseEvent* event) {
    const int rows = m_model->rowCount();
    if (rows > 0) {
        // A right click is reported to m_jobRow as the user's choice, as left clicks on rows are.
        m_jobRow.UserChose();
        const QPoint at = event->position().toPoint();
        int row = ArchiveGrid->rowAt(at.y());
        // A click below the last row, where rowAt gives -1, opens the menu for the last row: with
        // 5 rows that is row 4.
        if (row < 0 || row >= rows)
            row = rows - 1;
        if (SelectedGridRow() != row)
            SelectGridRow(row);
        const int column = ArchiveGrid->columnAt(at.x());
        // The clicked cell becomes the current cell; a click outside the columns leaves the
        // current cell as it was.
        if (column >= 0)
            ArchiveGrid->setCurrentIndex(m_model->index(row, column));
    }

    const int id = SelectedArchiveID();
    // Stays false when no valid archive is selected; the menu and the meaning of its compress item
    // depend on it.
    bool bCompressed = false;
    if (id > 0) {
        const TPollingPause pause(*this);
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
        if (archive.ID > 0)
            bCompressed = archive.bCompressed;
    }
    int item = -1;
    {
        // The menu is scoped to this block, so it is gone before the chosen action runs.
        TfrmVMBackupArchiveContextMenu menu(this);
        menu.IsCompressed(bCompressed);
        menu.move(event->globalPosition().toPoint());
        menu.exec();
        item = menu.SelectedItem();
    }
    switch (item) {
    case TfrmVMBackupArchiveContextMenu::miAddNotes:
        BackupCommentsSelectedRow();
        break;
    case TfrmVMBackupArchiveContextMenu::miGetInfo:
        ShowDetailsSelectedRow();
        break;
    case TfrmVMBackupArchiveContextMenu::miShowInFinder:
        ShowInFinderSelectedRow();
        break;
    case TfrmVMBackupArchiveContextMenu::miCompress:
        // The compress item toggles: decompress for a compressed archive, compress otherwise,
        // using the state read before the menu opened.
        if (bCompressed)
            BackupDecompressSelectedRow();
        else
            BackupCompressSelectedRow();
        break;
    case TfrmVMBackupArchiveContextMenu::miRestore:
        RestoreSelectedRow();
        break;
    case TfrmVMBackupArchiveContextMenu::miDelete:
        DeleteSelectedRow();
        break;
    // Any other value does nothing.
    default:
        break;
    }
}

// Shared by delete, compress and decompress: the selected archive and its machine must exist, and
// the job is queued only on Yes, with No as the default answer.
void TfrmVMBackupArchive::QueueArchiveJob(const char* sQuestion, TJobType eJobType) {
    const int id = SelectedArchiveID();
    if (id <= 0)
        return;
    const TPollingPause pause(*this);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
    if (archive.ID <= 0)
        return;
    const TVMRecord machine = TAppDB::VMRecordforID(archive.VMID);
    if (machine.VMID < 0)
        return;
    if (TMessageDialogs::YesNo(ArchiveQuestion(sQuestion, machine, archive), TDialogAnswer::daNo) ==
        TDialogAnswer::daYes)
        TAppDB::AddVMJobToQueue(machine.Vmx, 0, id, 0, archive.TargetPath, eJobType, Now());
}

void TfrmVMBackupArchive::DeleteSelectedRow() {
    QueueArchiveJob("Are you sure you want to delete backup of VM", jtDelete);
}

void TfrmVMBackupArchive::BackupCompressSelectedRow() {
    QueueArchiveJob("Are you sure you want to compress backup of VM", jtZip);
}

void TfrmVMBackupArchive::BackupDecompressSelectedRow() {
    QueueArchiveJob("Are you sure you want to decompress backup of VM", jtUnZip);
}

void TfrmVMBackupArchive::RestoreSelectedRow() {
    const int id = SelectedArchiveID();
    if (id <= 0)
        return;
    const TPollingPause pause(*this);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
    // A compressed archive is refused with a message before the other checks.
    if (archive.bCompressed) {
        TMessageDialogs::Information(
            "This VM has been compressed and first has to be decompressed before you can restore.");
        return;
    }
    if (archive.ID <= 0)
        return;
    const TVMRecord machine = TAppDB::VMRecordforID(archive.VMID);
    if (machine.VMID < 0)
        return;
    if (TMessageDialogs::YesNo(
            ArchiveQuestion("Are you sure you want to restore a backup of VM", machine, archive),
            TDialogAnswer::daNo) != TDialogAnswer::daYes)
        return;
    // The chooser starts where the user chose last in this run, else in the home folder.
    std::string folder = DirectoryExists(m_sRestoreFolder) ? m_sRestoreFolder : sHomePath;
    if (!SelectDirectory("Please select a folder where you want to restore your Virtual Machine", folder))
        return;
    // The folder is remembered as soon as it is chosen, even if the running-state dialog is then
    // cancelled.
    m_sRestoreFolder = folder;
    const TJobMetaData metadata = TJobMetaDataReader::WasRunningWhenBackedUp(archive);
    TJobType eJobType = jtRestore;
    if (metadata.hotBackup) {
        // Only a backup of a running machine asks; metadata of version 1.0 makes the dialog offer
        // the shut-down state only.
        if (restoreRunningDlg(metadata.nVersion != cMetaDataVersion1_0) != TfrmRestoreRunning::mrContinue) {
            TMessageDialogs::Information("Restore was cancelled.");
            return;
        }
        // bRestoreRunning was written by the dialog's Continue handler, since the result was
        // mrContinue.
        eJobType = bRestoreRunning ? jtRestoreRunning : jtRestore;
    }
    // The restore job goes to the chosen folder, not to the archive's target path.
    TAppDB::AddVMJobToQueue(machine.Vmx, 0, id, 0, folder, eJobType, Now());
}

void TfrmVMBackupArchive::ShowInFinderSelectedRow() {
    const int id = SelectedArchiveID();
    if (id <= 0)
        return;
    TBackupArchiveRecord archive;
    {
        const TPollingPause pause(*this);
        archive = TAppDB::BARecordforArchiveID(id);
    }
    // Only a folder that is there is handed to the file manager.
    if (archive.ID > 0 && !archive.TargetPath.empty() && DirectoryExists(archive.TargetPath))
        OpenExternal(archive.TargetPath);
}

// Runs a modal dialog of type TDialog for the selected archive: forArchive is called on it with
// the archive ID before exec, for example displayForArchive for the details.
template <class TDialog> void TfrmVMBackupArchive::ShowArchiveDialog(void (TDialog::*forArchive)(int)) {
    const int id = SelectedArchiveID();
    if (id <= 0)
        return;
    // The pause lasts until the dialog is closed, since it ends with this function.
    const TPollingPause pause(*this);
    TDialog dialog(this);
    (dialog.*forArchive)(id);
    dialog.exec();
}

void TfrmVMBackupArchive::ShowDetailsSelectedRow() {
    ShowArchiveDialog(&TfrmVMBackupArchiveDetails::displayForArchive);
}

void TfrmVMBackupArchive::BackupCommentsSelectedRow() {
    ShowArchiveDialog(&TfrmVMBackupArchiveComments::loadForArchive);
}
