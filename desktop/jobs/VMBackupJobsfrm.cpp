/*
 * Runs the backup jobs window. The list shows each machine from the jobs file with a check box for
 * its active state. Selecting a row fills the schedule grid through ScheduleGridRows. Each row is
 * tagged with its index into FJobList, so the list must be refilled whenever FJobList is reread.
 * Removals do that, while a check box change updates the file and FJobList in place. Adding
 * machines or schedules and viewing a queued backup move to other windows.
 */
#include "desktop/jobs/VMBackupJobsfrm.h"

#include "db/AppDBBackupTargets.h"
#include "db/AppDBWorkQueue.h"
#include "desktop/jobs/JobListText.h"
#include "desktop/jobs/ScheduleGridRows.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/widgets/ColumnFit.h"
#include "desktop/widgets/CutTextDelegate.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/ShownDateTime.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

namespace {

// Fixed pixel layout, top to bottom: job list, its buttons, schedule grid, grid buttons.
constexpr int cLeft = 16;
constexpr int cWidth = 609;
constexpr int cListTop = 52;
constexpr int cListHeight = 197;
constexpr int cListButtonsTop = 255;
constexpr int cGridTop = 287;
constexpr int cGridHeight = 149;
constexpr int cGridButtonsTop = 442;
// Height of each list row; it also places the footer hint over the list's bottom row slot.
constexpr int cListRowHeight = 30;
constexpr int cGridRowHeight = 21;
// The grid column holding the schedule id; it is hidden from view and read back by
// DeleteScheduleButtonClick.
constexpr int cHiddenIDColumn = 4;

const char* const cNoTargets =
    "No Backup Targets have been assigned yet. Please select at least one target first and set a default "
    "target.\n\n"
    "A Backup Target is a disk or location that you mark as to where to save your backup data. You can add "
    "it "
    "from the Options screen by selecting Backup Targets.";

std::string BackupNowQuestion(const std::string& sVmx) {
    return "Are you sure you want to backup the virtual machine\n" + sVmx +
           " now?\n\nSelect Yes to start the backup.\nSelect No to cancel.";
}

} // namespace

TfrmVMBackupJobs::TfrmVMBackupJobs()
    : TNavigableWindow(C_frmVMBackupJobs, "frmVMBackupJobs", QStringLiteral("Define Backup Jobs")) {
    BuildJobList();
    BuildScheduleGrid();

    // The help button sits on the grid buttons' row at x = 16 + 609 - 22 = 603.
    AddHelpButton(QRect(cLeft + cWidth - 22, cGridButtonsTop, 26, 22), [this] { HelpBtnClick(); });
}

// Every small button is 26 by 22 pixels, parented to the window.
QPushButton* TfrmVMBackupJobs::AddSmallButton(const char* sName, const QString& sText, int iLeft, int iTop) {
    auto* button = new QPushButton(sText, this);
    button->setObjectName(QString::fromLatin1(sName));
    button->setGeometry(iLeft, iTop, 26, 22);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TfrmVMBackupJobs::BuildJobList() {
    m_jobList = new QListWidget(this);
    m_jobList->setObjectName(QStringLiteral("JobListBox"));
    m_jobList->setGeometry(cLeft, cListTop, cWidth, cListHeight);
    m_jobList->setAlternatingRowColors(true);
    m_jobList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_jobList->setUniformItemSizes(true);
    connect(m_jobList, &QListWidget::itemSelectionChanged, this,
            GuardedSlot(HandlerName("JobListBoxChange"), [this] { JobListBoxChange(); }));
    // itemChanged fires for any change to a row, the check box included; DoJobSelectChange only
    // reads the check state and ignores untagged rows.
    connect(m_jobList, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
        Guarded(HandlerName("DoJobSelectChange"), [this, row] { DoJobSelectChange(row); });
    });

    // The list's footer invites the user to add a machine; the first fill from "jobs.ini" removes it.
    m_footerHint = new QLabel(tr("Use the \"+\" button below to add a virtual machine to backup"), m_jobList);
    m_footerHint->setObjectName(QStringLiteral("JobListBoxFooterHint"));
    m_footerHint->setAlignment(Qt::AlignCenter);
    // Inside the list, over its bottom row slot: y = 197 - 30 - 1 = 166, one pixel in from each
    // side.
    m_footerHint->setGeometry(1, cListHeight - cListRowHeight - 1, cWidth - 2, cListRowHeight);

    auto* add = AddSmallButton("AddJobButton", QStringLiteral("+"), cLeft, cListButtonsTop);
    auto* remove = AddSmallButton("DeleteJobButton", QStringLiteral("-"), cLeft + 28, cListButtonsTop);
    add->setAccessibleName(tr("Add Virtual Machine"));
    remove->setAccessibleName(tr("Remove Virtual Machine"));
    m_backupNow = new QPushButton(tr("Backup Now"), this);
    m_backupNow->setObjectName(QStringLiteral("BackupNowButton"));
    m_backupNow->setGeometry(cLeft + 64, cListButtonsTop, 110, 22);
    m_backupNow->setEnabled(false);
    OnClick(add, "AddJobButtonClick", [this] { AddJobButtonClick(); });
    OnClick(remove, "DeleteJobButtonClick", [this] { DeleteJobButtonClick(); });
    OnClick(m_backupNow, "BackupNowButtonClick", [this] { BackupNowButtonClick(); });
}

void TfrmVMBackupJobs::BuildScheduleGrid() {
    // Five columns, which displayJobRows fills in this order: name, next run, last run, status and
    // the schedule id.
    m_scheduleGrid = new QTableWidget(0, 5, this);
    m_scheduleGrid->setObjectName(QStringLiteral("ScheduleGrid"));
    m_scheduleGrid->setGeometry(cLeft, cGridTop, cWidth, cGridHeight);
    m_scheduleGrid->setHorizontalHeaderLabels(
        {tr("Schedule"), tr("Next Run"), tr("Last Run"), tr("Status"), QStringLiteral("ID")});
    m_scheduleGrid->setColumnHidden(cHiddenIDColumn, true);
    m_scheduleGrid->setItemDelegate(new TCutTextDelegate(m_scheduleGrid));
    // Both run columns take the widest sample date in the user's short date-time form as sample
    // text; the hidden ID column is designed at width 0.
    const QString run = WidestDateSample(ShortDateShortTime);
    FitColumnsToFonts(m_scheduleGrid, {{280, {}},
                                       {116, {run}},
                                       {116, {run, QStringLiteral("not ran")}},
                                       {76, {QStringLiteral("Failed")}},
                                       {0, {}}});
    m_scheduleGrid->verticalHeader()->hide();
    m_scheduleGrid->verticalHeader()->setDefaultSectionSize(cGridRowHeight);
    m_scheduleGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_scheduleGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_scheduleGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited; the grid changes only through JobListBoxChange and displayJobRows.
    m_scheduleGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_scheduleGrid->setShowGrid(true);

    // A child of the grid laid over its empty area; displayJobRows shows it for a machine without
    // schedules and hides it otherwise.
    m_noSchedule = new QFrame(m_scheduleGrid);
    m_noSchedule->setObjectName(QStringLiteral("NoScheduleRect"));
    m_noSchedule->setGeometry(12, 48, cWidth - 24, 44);
    auto* hint =
        new QLabel(tr("Use the \"+\" button below to apply a schedule to use for the currently selected VM."),
                   m_noSchedule);
    hint->setObjectName(QStringLiteral("NoScheduleLabel"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setGeometry(m_noSchedule->rect().adjusted(8, 0, -8, 0));
    m_noSchedule->hide();

    auto* add = AddSmallButton("AddScheduleButton", QStringLiteral("+"), cLeft, cGridButtonsTop);
    auto* remove = AddSmallButton("DeleteScheduleButton", QStringLiteral("-"), cLeft + 28, cGridButtonsTop);
    add->setAccessibleName(tr("Add Schedule"));
    remove->setAccessibleName(tr("Remove Schedule"));
    OnClick(add, "AddScheduleButtonClick", [this] { AddScheduleButtonClick(); });
    OnClick(remove, "DeleteScheduleButtonClick", [this] { DeleteScheduleButtonClick(); });
}

void TfrmVMBackupJobs::FormShow() {
    // Each show rereads the schedules file; without the file, FScheduleList stays empty rather
    // than keeping the previous list.
    FScheduleList.clear();
    const TVMBackupSchedulesList schedules = TVMBackupSchedulesReader::ReadSchedules();
    if (schedules.FileExists)
        FScheduleList = schedules.Schedule;
    FillListBoxFromFile();
    // Selecting the first row emits a selection change, so JobListBoxChange fills the grid and
    // enables Backup Now.
    if (m_jobList->count() > 0)
        m_jobList->setCurrentRow(0);
}

void TfrmVMBackupJobs::FillListBoxFromFile() {
    FJobList = TVMBackupJobsReader::ReadJobs();
    if (!FJobList.FileExists)
        return;
    // A fill is no selection change and no check box change: the grid and "Backup Now" keep their state.
    const QSignalBlocker blocker(m_jobList);
    m_jobList->clear();
    m_footerHint->hide();
    for (size_t i = 0; i < FJobList.Job.size(); ++i) {
        const TJobItem& job = FJobList.Job[i];
        // The row is made whole before it joins the list, which then takes it in one step.
        auto* row = new QListWidgetItem(ToQString(JobListRowText(job.fileName, sHomePath)));
        // The tag is the job's index in FJobList as text, which JobOfRow turns back into the job.
        row->setData(Qt::UserRole, QString::number(i));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(job.IsSelected ? Qt::Checked : Qt::Unchecked);
        row->setSizeHint(QSize(0, cListRowHeight));
        m_jobList->addItem(row);
    }
    m_jobList->setCurrentRow(-1);
    // The fill ends with no current row and nothing selected; callers that need the grid redrawn
    // select a row or call JobListBoxChange afterwards.
    m_jobList->clearSelection();
}

const TJobItem* TfrmVMBackupJobs::JobOfRow(const QListWidgetItem* row) const {
    if (!row)
        return nullptr;
    bool ok = false;
    // Example: with three jobs, tag "2" gives &FJobList.Job[2], while tag "3" or a non-number
    // gives nullptr.
    const int index = row->data(Qt::UserRole).toString().toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(FJobList.Job.size()))
        return nullptr;
    return &FJobList.Job[static_cast<size_t>(index)];
}

QListWidgetItem* TfrmVMBackupJobs::SelectedRow() const {
    const QList<QListWidgetItem*> selected = m_jobList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

std::string TfrmVMBackupJobs::GetSelectedVmx() const {
    const TJobItem* job = JobOfRow(SelectedRow());
    return job ? job->fileName : std::string();
}

void TfrmVMBackupJobs::SelectJobforVmx(const std::string& sVmx) {
    if (sVmx.empty())
        return;
    int found = -1;
    for (size_t i = 0; i < FJobList.Job.size(); ++i)
        if (FJobList.Job[i].fileName == sVmx)
            found = static_cast<int>(i);
    if (found < 0)
        return;
    // Rows are matched by the job their tag points to, not by position; setCurrentRow also selects
    // the row.
    for (int row = 0; row < m_jobList->count(); ++row)
        if (JobOfRow(m_jobList->item(row)) == &FJobList.Job[static_cast<size_t>(found)])
            m_jobList->setCurrentRow(row);
}

void TfrmVMBackupJobs::JobListBoxChange() {
    // Cleared first because displayJobRows appends after the current row count, and a change to no
    // selection must leave the grid empty.
    m_scheduleGrid->setRowCount(0);
    const std::string vmx = GetSelectedVmx();
    if (vmx.empty()) {
        m_backupNow->setEnabled(false);
        return;
    }
    for (const TJobItem& job : FJobList.Job)
        if (job.fileName == vmx)
            displayJobRows(job);
    m_backupNow->setEnabled(true);
}

void TfrmVMBackupJobs::displayJobRows(const TJobItem& Job) {
    if (Job.Scheduled.empty()) {
        m_noSchedule->show();
        return;
    }
    m_noSchedule->hide();
    const std::vector<TScheduleGridRow> rows = ScheduleGridRows(Job, FScheduleList, Now());
    // Rows go below any already present: with 0 rows and 3 schedules, grid rows 0 to 2 get rows[0]
    // to rows[2].
    const int first = m_scheduleGrid->rowCount();
    m_scheduleGrid->setRowCount(first + static_cast<int>(rows.size()));
    for (int row = first; row < m_scheduleGrid->rowCount(); ++row) {
        const TScheduleGridRow& shown = rows[static_cast<size_t>(row - first)];
        const std::string cells[] = {shown.sName, shown.sNextRun, shown.sLastRun, shown.sStatus,
                                     shown.sScheduleID};
        for (int column = 0; column < 5; ++column)
            m_scheduleGrid->setItem(row, column, new QTableWidgetItem(ToQString(cells[column])));
    }
}

void TfrmVMBackupJobs::DoJobSelectChange(QListWidgetItem* row) {
    const TJobItem* job = JobOfRow(row);
    if (!job)
        return;
    // The check state is written to the jobs file and copied into FJobList without a refill, so
    // the tags stay valid.
    const bool bSelected = row->checkState() == Qt::Checked;
    TVMBackupJobsReader::changeJobState(job->JobID, bSelected);
    // JobOfRow returns a const pointer, so the index is its offset from the start of FJobList.Job.
    FJobList.Job[static_cast<size_t>(job - FJobList.Job.data())].IsSelected = bSelected;
}

void TfrmVMBackupJobs::AddJobButtonClick() {
    MoveTo(C_frmVMSelectionList);
}

void TfrmVMBackupJobs::DeleteJobButtonClick() {
    const TJobItem* job = JobOfRow(SelectedRow());
    if (!job)
        return;
    // Removal is by .vmx path; the refill then leaves no row selected.
    TVMBackupJobsReader::removeVMfromJobList(job->fileName);
    FillListBoxFromFile();
}

void TfrmVMBackupJobs::AddScheduleButtonClick() {
    // Without a selected machine, the user is told so and the window stays.
    if (GetSelectedVmx().empty()) {
        TMessageDialogs::Information("No VM selected to add schedule for.");
        return;
    }
    MoveTo(C_frmVMBackupSchedules);
}

void TfrmVMBackupJobs::DeleteScheduleButtonClick() {
    const QList<QTableWidgetSelectionRange> ranges = m_scheduleGrid->selectedRanges();
    if (m_scheduleGrid->rowCount() == 0 || ranges.isEmpty())
        return;
    // The id comes from the hidden column of the first selected range's top row; a missing cell or
    // an empty id ends the click.
    const QTableWidgetItem* idCell = m_scheduleGrid->item(ranges.front().topRow(), cHiddenIDColumn);
    const std::string sScheduleID = idCell ? ToStdString(idCell->text()) : std::string();
    const std::string sVmx = GetSelectedVmx();
    if (sScheduleID.empty() || sVmx.empty())
        return;
    TVMBackupJobsReader::removeSchedulefromVM(sVmx, sScheduleID);
    FillListBoxFromFile();
    // After the refill nothing is selected, so this call empties the grid and disables Backup Now.
    JobListBoxChange();
}

void TfrmVMBackupJobs::BackupNowButtonClick() {
    // Targets are checked before the selection, so the message appears even with no row selected.
    if (!TAppDB::hasBackupTargets()) {
        TMessageDialogs::Information(cNoTargets);
        return;
    }
    const std::string sVmx = GetSelectedVmx();
    if (sVmx.empty())
        return;
    // Yes is the default button; an answer other than Yes or No does nothing.
    switch (TMessageDialogs::YesNo(BackupNowQuestion(sVmx), TDialogAnswer::daYes)) {
    case TDialogAnswer::daYes:
        // Queues an on-demand job dated now, then shows the archive window.
        TAppDB::AddVMJobToQueue(sVmx, 0, 0, 0, "", jtOnDemand, Now());
        GoToBackupArchivesForm();
        break;
    case TDialogAnswer::daNo:
        TMessageDialogs::Information("Backup Canceled.");
        break;
    default:
        break;
    }
}

void TfrmVMBackupJobs::GoToBackupArchivesForm() {
    MoveTo(C_frmVMBackupArchive);
}

void TfrmVMBackupJobs::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/schedule-a-job/"));
}
