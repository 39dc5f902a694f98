/*
 * Builds the Backup Schedules window: a grid of schedules, an editor whose detail page follows the
 * chosen kind, a target chooser and a warning strip. Selecting a grid row passes the controls,
 * copied into a TScheduleControls by ReadControls, to TScheduleEditor::ChangeRow, which saves the
 * row left. ApplyControls copies a schedule back into the widgets. Showing the window reloads the
 * targets and then the schedules file, and hiding it saves by name. When the window is opened from
 * the jobs window it is in lookup mode: the editor is disabled and Add attaches the selected
 * schedule to the selected VM.
 */
#include "desktop/schedules/VMBackupSchedulesfrm.h"

#include "db/AppDBBackupTargets.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/schedules/QtDateTime.h"
#include "desktop/schedules/ScheduleRows.h"
#include "desktop/targets/VolumeList.h"
#include "desktop/widgets/ColumnFit.h"
#include "desktop/widgets/CutTextDelegate.h"
#include "desktop/widgets/ShownDateTime.h"
#include "desktop/widgets/WarningStrip.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

namespace {

// Monday comes first, so button index d stands for day d + 1 of TScheduleDays, where 1 is Monday.
const char* const cWeekDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
constexpr int cGridColumns = 4;
constexpr int cRowHeight = 21;

QPushButton* AddButton(QWidget* parent, const char* sName, const QString& sText, const QRect& place) {
    auto* button = new QPushButton(sText, parent);
    button->setObjectName(QString::fromLatin1(sName));
    button->setGeometry(place);
    return button;
}

QPushButton* AddToggle(QWidget* parent, const QString& sName, const QString& sText, const QRect& place) {
    auto* button = new QPushButton(sText, parent);
    button->setObjectName(sName);
    button->setGeometry(place);
    button->setCheckable(true);
    return button;
}

} // namespace

TfrmVMBackupSchedules::TfrmVMBackupSchedules()
    : TNavigableWindow(C_frmVMBackupSchedules, "frmVMBackupSchedules", QStringLiteral("Backup Schedules")) {
    BuildGrid();
    BuildEditor();
    BuildTargetWarning();
    m_cancel = AddButton(this, "CancelBtn", QStringLiteral("Cancel"), QRect(440, 466, 80, 24));
    m_add = AddButton(this, "AddBtn", QStringLiteral("Add"), QRect(536, 466, 80, 24));
    m_add->setDefault(true);
    // Cancel returns with no VM, while Add passes the VM it attached the schedule to.
    OnClick(m_cancel, "CancelBtnClick", [this] { ClosePanel(""); });
    OnClick(m_add, "AddBtnClick", [this] { AddBtnClick(); });
}

void TfrmVMBackupSchedules::BuildGrid() {
    m_grid = new QTableWidget(0, cGridColumns, this);
    m_grid->setObjectName(QStringLiteral("ScheduleGrid"));
    m_grid->setGeometry(16, 52, 608, 152);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Schedule Name"), QStringLiteral("Schedule"),
                                       QStringLiteral("Time"), QStringLiteral("Backup Target")});
    // Cells are read-only; a schedule is changed through the controls below the grid.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(cRowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = m_grid->horizontalHeader();
    // Cells are set by logical column, so moving or resizing a column only changes the display.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setItemDelegate(new TCutTextDelegate(m_grid));
    // Next to each width are texts that column shows: two kind names, a date sample in the format
    // NextRunText uses, and the default target's text. The name column has none.
    FitColumnsToFonts(m_grid, {{241, {}},
                               {96, {QStringLiteral("Month"), QStringLiteral("Week")}},
                               {120, {WidestDateSample(ShortDateShortTime)}},
                               {136, {QStringLiteral("default")}}});
    // The signal also fires when code moves the current cell, which is why the row rebuilding
    // below blocks it. A move within the same row reaches ChangeRow but changes nothing.
    connect(
        m_grid, &QTableWidget::currentCellChanged, this,
        GuardedSlot(HandlerName("ScheduleGridClick"), [this] { onChangeScheduleRow(m_grid->currentRow()); }));

    m_addSchedule = AddButton(this, "AddScheduleButton", QStringLiteral("+"), QRect(16, 208, 26, 22));
    m_deleteSchedule = AddButton(this, "DeleteScheduleButton", QStringLiteral("-"), QRect(44, 208, 26, 22));
    // The buttons show only "+" and "-", so they get names for accessibility tools.
    m_addSchedule->setAccessibleName(tr("Add Schedule"));
    m_deleteSchedule->setAccessibleName(tr("Delete Schedule"));
    OnClick(m_addSchedule, "AddScheduleButtonClick", [this] { AddScheduleButtonClick(); });
    OnClick(m_deleteSchedule, "DeleteScheduleButtonClick", [this] { DeleteScheduleButtonClick(); });
}

QLabel* TfrmVMBackupSchedules::AddLabel(QWidget* parent, const char* sName, const QString& sText,
                                        const QRect& place) {
    auto* label = new QLabel(sText, parent);
    label->setObjectName(QString::fromLatin1(sName));
    label->setGeometry(place);
    return label;
}

QSpinBox* TfrmVMBackupSchedules::AddNumberBox(QWidget* parent, const char* sName, const TNumberRange& range,
                                              const QRect& place) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(sName));
    box->setRange(range.iMin, range.iMax);
    box->setGeometry(place);
    return box;
}

void TfrmVMBackupSchedules::BuildEditor() {
    QLabel* nameLabel =
        AddLabel(this, "ScheduleLbl", QStringLiteral("Schedule Name:"), QRect(16, 242, 104, 22));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_name->setGeometry(124, 242, 250, 24);
    QLabel* kindLabel = AddLabel(this, "ScheduleDayLbl", QStringLiteral("Schedule"), QRect(394, 242, 62, 22));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("ScheduleCombo"));
    m_kind->setGeometry(460, 242, 164, 24);
    // The order must match TScheduleKindIndex: the chosen index is used both as iKind and as the
    // detail page's index.
    m_kind->addItems({QStringLiteral("Run at date"), QStringLiteral("Day Of Week"),
                      QStringLiteral("Day Of Month"), QStringLiteral("Day Of Year")});
    connect(m_kind, &QComboBox::currentIndexChanged, this,
            GuardedSlot(HandlerName("ScheduleComboChange"), [this] { ScheduleComboChange(); }));

    m_details = new QTabWidget(this);
    m_details->setObjectName(QStringLiteral("oDetailsTD"));
    m_details->setGeometry(16, 274, 608, 92);
    // The tab bar is hidden; only the kind chooser picks the page, and the pages are in the same
    // order.
    m_details->tabBar()->hide();
    m_details->addTab(BuildDateTab(), QStringLiteral("Run at date"));
    m_details->addTab(BuildWeekTab(), QStringLiteral("Day Of Week"));
    m_details->addTab(BuildMonthTab(), QStringLiteral("Day Of Month"));
    m_details->addTab(BuildYearTab(), QStringLiteral("Day Of Year"));

    QLabel* timeLabel = AddLabel(this, "TimeLbl", QStringLiteral("Time:"), QRect(16, 376, 104, 22));
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("TimeEdit1"));
    m_time->setGeometry(124, 376, 100, 24);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    QLabel* keepLabel = AddLabel(this, "KeepLbl", QStringLiteral("Keep "), QRect(300, 376, 36, 22));
    m_quota = AddNumberBox(this, "oQuotaSpinBox", cQuotaRange, QRect(340, 376, 70, 24));
    QLabel* copiesLabel = AddLabel(this, "CopiesLbl", QStringLiteral("copies of the Virtual Machine"),
                                   QRect(416, 376, 208, 22));

    QLabel* targetLabel =
        AddLabel(this, "BackupTargetLbl", QStringLiteral("Backup Target:"), QRect(16, 410, 104, 22));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("oBackupTargetCombo"));
    m_target->setGeometry(124, 410, 300, 24);

    // These are the widgets entryEnabled switches; the grid and the +, -, Add and Cancel buttons
    // are not among them.
    m_editorControls.insert(m_editorControls.end(),
                            {nameLabel, m_name, kindLabel, m_kind, m_details, timeLabel, m_time, keepLabel,
                             m_quota, copiesLabel, targetLabel, m_target});
}

QWidget* TfrmVMBackupSchedules::NewPage(const char* sName) {
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(sName));
    return page;
}

QDateEdit* TfrmVMBackupSchedules::AddDateEdit(QWidget* page, const char* sLabel, const char* sName,
                                              int iWidth) {
    AddLabel(page, sLabel, QStringLiteral("Date:"), QRect(10, 12, 40, 22));
    auto* edit = new QDateEdit(page);
    edit->setObjectName(QString::fromLatin1(sName));
    edit->setGeometry(54, 12, iWidth, 24);
    return edit;
}

QWidget* TfrmVMBackupSchedules::BuildDateTab() {
    auto* page = NewPage("oDateTP");
    m_date = AddDateEdit(page, "DateLbl", "DateEdit", 130);
    m_date->setCalendarPopup(true);
    AddLabel(page, "RepeatAfterLbl", QStringLiteral("Repeat After:"), QRect(206, 12, 90, 22));
    m_repeatAfter = AddNumberBox(page, "SpinBox5", cRepeatAfterRange, QRect(300, 12, 70, 24));
    AddLabel(page, "RepeatAfterDaysLbl", QStringLiteral("Days"), QRect(376, 12, 40, 22));
    QLabel* repeat = AddLabel(page, "RepeatLbl", QStringLiteral("Repeat:"), QRect(206, 46, 90, 22));
    m_repeatTimes = AddNumberBox(page, "oRepeatSpinBox", cRepeatTimesRange, QRect(300, 46, 70, 24));
    QLabel* times = AddLabel(page, "TimesLbl", QStringLiteral("Times"), QRect(376, 46, 40, 22));
    m_unlimited = new QCheckBox(QStringLiteral("Repeat without limit"), page);
    m_unlimited->setObjectName(QStringLiteral("CheckBox4"));
    m_unlimited->setGeometry(430, 46, 170, 22);
    m_editorControls.insert(m_editorControls.end(), {repeat, m_repeatTimes, times, m_unlimited});
    return page;
}

QWidget* TfrmVMBackupSchedules::BuildWeekTab() {
    auto* page = NewPage("oWeekTP");
    for (int d = 0; d < 7; ++d) {
        const QString name = QString::fromLatin1(cWeekDayNames[d]);
        m_weekButtons[d] =
            AddToggle(page, QStringLiteral("o%1Btn").arg(name), name, QRect(10 + d * 84, 26, 80, 30));
    }
    return page;
}

QWidget* TfrmVMBackupSchedules::BuildMonthTab() {
    auto* page = NewPage("oMonthTP");
    for (int d = 1; d <= cLastDayOfMonth; ++d) {
        const bool last = d == cLastDayOfMonth;
        // Sixteen buttons go in each row: day 17 goes to column 0 of row 1, at x 8 and y 44, and
        // the "Last" button ends the second row.
        const int column = (d - 1) % 16;
        const int row = (d - 1) / 16;
        m_monthButtons[d - 1] = AddToggle(
            page, last ? QStringLiteral("oDayLastBtn") : QStringLiteral("oDay%1Btn").arg(d),
            last ? QStringLiteral("Last") : QString::number(d), QRect(8 + column * 37, 8 + row * 36, 35, 30));
    }
    return page;
}

QWidget* TfrmVMBackupSchedules::BuildYearTab() {
    auto* page = NewPage("oYearTP");
    m_yearDate = AddDateEdit(page, "Date3Lbl", "DateEdit3", 150);
    // Only the day and month are shown; the year of the date still travels through dYearDate.
    m_yearDate->setDisplayFormat(QStringLiteral("dd-MMMM"));
    return page;
}

void TfrmVMBackupSchedules::BuildTargetWarning() {
    m_warning = new TWarningStrip(
        this, "oNoTargetWarningText", QRect(16, 444, 408, 48), "oNoTargetWarningLbl", QRect(10, 4, 388, 40),
        QStringLiteral("Please select a backup target from the \"Backup Targets\" screen first"));
}

bool TfrmVMBackupSchedules::isLookupMode() {
    // True when the current history entry left the jobs window, that is, when this window was
    // opened from it.
    return lastFocus() == C_frmVMBackupJobs;
}

void TfrmVMBackupSchedules::FormShow() {
    m_warning->hide();
    // Targets load before the schedules, because showing the first row asks the editor whether its
    // target is offered.
    CreateBackupTargetListBoxOptions();
    FillListBoxFromFile();
    const bool lookup = isLookupMode();
    // Lookup mode swaps the + and - buttons for Add and Cancel.
    m_addSchedule->setVisible(!lookup);
    m_deleteSchedule->setVisible(!lookup);
    m_add->setVisible(lookup);
    m_cancel->setVisible(lookup);
}

void TfrmVMBackupSchedules::FormHide() {
    // The editor is disabled in lookup mode, so there is nothing the user changed that needs
    // saving.
    if (isLookupMode())
        return;
    if (m_editor.SaveByName(ReadControls()) == TScheduleEditor::TSave::svRefused)
        SayNameRefused();
}

void TfrmVMBackupSchedules::FormCloseQuery() {
    // Hidden first, so that the schedule being edited is saved before the program ends.
    hide();
    TNavigableWindow::FormCloseQuery();
}

void TfrmVMBackupSchedules::CreateBackupTargetListBoxOptions() {
    m_editor.SetTargets(TAppDB::readBackupTargets());
    m_target->clear();
    // The default item carries empty data, matching an empty sTarget.
    m_target->addItem(QStringLiteral("default"), QString());
    for (const std::string& mountPoint : m_editor.Targets())
        m_target->addItem(ToQString(VolumeDisplayName(mountPoint)), ToQString(mountPoint));
    // The warning shows when no target exists besides the default.
    m_warning->setVisible(m_editor.Targets().empty());
}

void TfrmVMBackupSchedules::FillListBoxFromFile() {
    // The kind is reset to Run at date before reading; when it was another kind,
    // ScheduleComboChange sets up that page.
    m_kind->setCurrentIndex(skDate);
    const int previous = m_grid->currentRow();
    if (m_editor.Load(TVMBackupSchedulesReader::ReadSchedules())) {
        const int count = static_cast<int>(m_editor.Schedules().size());
        // With signals blocked, filling and selecting rows does not reach ChangeRow. ChangeRow
        // runs once below, and because Load left no row current it shows the row without saving.
        const QSignalBlocker quiet(m_grid);
        m_grid->setRowCount(count);
        for (int row = 0; row < count; ++row)
            entryDisplayRow(row);
        if (count > 0) {
            // The previous row number is kept while it still exists: with row 5 current and three
            // schedules read, row 0 is selected.
            const int row = previous >= 0 && previous < count ? previous : 0;
            SelectRow(row);
            onChangeScheduleRow(row);
        }
    }
    // The editor is enabled only when there are schedules and the window is not in lookup mode.
    // With the file missing, the grid keeps its rows.
    entryEnabled(!m_editor.Schedules().empty() && !isLookupMode());
}

void TfrmVMBackupSchedules::entryDisplayRow(int iRow) {
    if (iRow < 0 || iRow >= static_cast<int>(m_editor.Schedules().size()))
        return;
    // Next-run texts are computed against the time the row is written.
    const std::array<std::string, 4> cells = TScheduleRows::RowCells(m_editor.Schedules()[iRow], Now());
    for (int column = 0; column < cGridColumns; ++column) {
        auto* cell = new QTableWidgetItem(ToQString(cells[column]));
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_grid->setItem(iRow, column, cell);
    }
}

void TfrmVMBackupSchedules::entryDisplay(const TScheduleItem& item) {
    // Starting from the widgets' values keeps what the schedule's kind does not set, such as the
    // repeat boxes for a week schedule.
    TScheduleControls controls = ReadControls();
    m_editor.Show(item, controls);
    ApplyControls(controls);
}

void TfrmVMBackupSchedules::entryEnabled(bool bEnabled) {
    m_bEditorEnabled = bEnabled;
    for (QWidget* control : m_editorControls)
        control->setEnabled(bEnabled);
    // Enabling leaves the detail page disabled while no kind is chosen.
    if (bEnabled && m_kind->currentIndex() < 0)
        m_details->setEnabled(false);
}

TScheduleControls TfrmVMBackupSchedules::ReadControls() const {
    TScheduleControls controls;
    controls.sName = ToStdString(m_name->text());
    // This is -1 when no kind is chosen, which TypeOfKind turns into stUndefined.
    controls.iKind = m_kind->currentIndex();
    controls.dDate = FromQDate(m_date->date());
    controls.dYearDate = FromQDate(m_yearDate->date());
    controls.iRepeatAfter = m_repeatAfter->value();
    controls.iRepeatTimes = m_repeatTimes->value();
    controls.bUnlimited = m_unlimited->isChecked();
    controls.weekDays = GetSelectedDaysOfWeek();
    controls.monthDays = GetSelectedDaysOfMonth();
    controls.iTime = QTimeToTimeOfDay(m_time->time());
    controls.iQuota = m_quota->value();
    // With no item chosen, sTarget stays unset, so the saved schedule keeps the target Show
    // remembered.
    if (m_target->currentIndex() >= 0)
        controls.sTarget = ToStdString(m_target->currentData().toString());
    return controls;
}

void TfrmVMBackupSchedules::ApplyControls(const TScheduleControls& controls) {
    m_name->setText(ToQString(controls.sName));
    // A change of kind releases that kind's day buttons before they are set below.
    m_kind->setCurrentIndex(controls.iKind);
    m_date->setDate(ToQDate(controls.dDate));
    m_yearDate->setDate(ToQDate(controls.dYearDate));
    m_repeatAfter->setValue(controls.iRepeatAfter);
    m_repeatTimes->setValue(controls.iRepeatTimes);
    m_unlimited->setChecked(controls.bUnlimited);
    SetSelectedDaysOfWeek(controls.weekDays);
    SetSelectedDaysOfMonth(controls.monthDays);
    m_time->setTime(TimeOfDayToQTime(controls.iTime));
    m_quota->setValue(controls.iQuota);
    // An unset or unmatched target leaves -1, which clears the chooser; a target that is offered
    // finds its item.
    int target = -1;
    if (controls.sTarget)
        for (int i = 0; i < m_target->count(); ++i)
            if (ToStdString(m_target->itemData(i).toString()) == *controls.sTarget)
                target = i;
    m_target->setCurrentIndex(target);
}

void TfrmVMBackupSchedules::onChangeScheduleRow(int iRow) {
    // The controls are read before ChangeRow, while they still describe the row being left.
    const TScheduleEditor::TRowChange change = m_editor.ChangeRow(iRow, ReadControls());
    if (change.bRefused)
        SayNameRefused();
    if (change.iRewrittenRow >= 0)
        entryDisplayRow(change.iRewrittenRow);
    if (change.bShow)
        entryDisplay(m_editor.Schedules()[iRow]);
}

void TfrmVMBackupSchedules::SelectRow(int iRow) {
    if (iRow < 0) {
        // Setting -1 clears the current cell too, so currentRow() afterwards gives -1.
        m_grid->clearSelection();
        m_grid->setCurrentCell(-1, -1);
        return;
    }
    m_grid->setCurrentCell(iRow, 0);
    m_grid->selectRow(iRow);
}

void TfrmVMBackupSchedules::ScheduleComboChange() {
    const int kind = m_kind->currentIndex();
    // ApplyControls sets -1 for a schedule of no known kind; then no page takes input.
    if (kind < 0) {
        m_details->setEnabled(false);
        return;
    }
    // The tab area follows the editor: in lookup mode it stays disabled.
    m_details->setEnabled(m_bEditorEnabled);
    // The chosen page is enabled and made current before the others are disabled, so only that
    // kind's controls take input.
    m_details->setTabEnabled(kind, true);
    m_details->setCurrentIndex(kind);
    for (int tab = 0; tab < m_details->count(); ++tab)
        if (tab != kind)
            m_details->setTabEnabled(tab, false);
    // Moving to the week or month page releases its day buttons; ApplyControls sets them
    // afterwards.
    if (kind == skDayOfWeek)
        SetSelectedDaysOfWeek({});
    if (kind == skDayOfMonth)
        SetSelectedDaysOfMonth({});
}

void TfrmVMBackupSchedules::AddScheduleButtonClick() {
    const int row = m_editor.Append(TVMBackupSchedulesReader::GetEmptyScheduleItem());
    {
        // Signals are blocked so that selecting the new row does not save yet. onChangeScheduleRow
        // then saves the row left from controls that still show it, and shows the empty schedule.
        const QSignalBlocker quiet(m_grid);
        m_grid->setRowCount(row + 1);
        entryDisplayRow(row);
        SelectRow(row);
    }
    onChangeScheduleRow(row);
    // The first schedule in an empty list enables the editor, which the empty list had disabled.
    if (m_editor.Schedules().size() == 1)
        entryEnabled(true);
    m_name->setFocus();
}

void TfrmVMBackupSchedules::DeleteScheduleButtonClick() {
    // This is -1 when there is no current row, and Delete refuses it.
    const int row = m_grid->currentRow();
    const TScheduleEditor::TDeletion deletion =
        m_editor.Delete(row, TVMBackupSchedulesReader::GetEmptyScheduleItem());
    if (!deletion.bDeleted)
        return;
    {
        const QSignalBlocker quiet(m_grid);
        // Removing and selecting with signals blocked keeps ChangeRow from running while the
        // controls still show the deleted schedule.
        m_grid->removeRow(row);
        SelectRow(deletion.iSelectRow);
    }
    if (deletion.shown)
        entryDisplay(*deletion.shown);
    // Deleting the last schedule disables the editor, which keeps showing the empty schedule.
    if (m_editor.Schedules().empty())
        entryEnabled(false);
}

std::string TfrmVMBackupSchedules::GetSelectedScheduleID() const {
    // Goes by the selected row, not the current cell; with nothing selected the identifier is
    // empty.
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::string() : m_editor.ScheduleIDOfRow(rows.front().row());
}

void TfrmVMBackupSchedules::AddBtnClick() {
    const std::string vmx = frmVMBackupJobs->GetSelectedVmx();
    const std::string id = GetSelectedScheduleID();
    if (vmx.empty()) {
        TMessageDialogs::Information("No VM selected to add schedule for.");
        return;
    }
    if (id.empty()) {
        TMessageDialogs::Information("No schedule selected to add to the VM.");
        return;
    }
    // The schedule is attached to the VM before the window returns to the jobs window.
    TVMBackupJobsReader::addScheduletoVM(vmx, id);
    ClosePanel(vmx);
}

void TfrmVMBackupSchedules::ClosePanel(const std::string& sVmx) {
    // Add and Cancel are shown only in lookup mode; outside it the window stays, so one stays in sight.
    if (!isLookupMode())
        return;
    // Returns to the jobs window, where the job of sVmx is selected; Cancel passes an empty one.
    MoveTo(C_frmVMBackupJobs);
    frmVMBackupJobs->SelectJobforVmx(sVmx);
}

void TfrmVMBackupSchedules::SayNameRefused() {
    TMessageDialogs::Information(
        "A schedule name must be a single line of text. The schedule was not saved.");
}

TScheduleDays TfrmVMBackupSchedules::GetSelectedDaysOfWeek() const {
    TScheduleDays days;
    // Index 0 of days is never set; day d reads button d - 1.
    for (int d = 1; d <= 7; ++d)
        days[d] = m_weekButtons[d - 1]->isChecked();
    return days;
}

void TfrmVMBackupSchedules::SetSelectedDaysOfWeek(const TScheduleDays& days) {
    for (int d = 1; d <= 7; ++d)
        m_weekButtons[d - 1]->setChecked(days[d]);
}

TScheduleDays TfrmVMBackupSchedules::GetSelectedDaysOfMonth() const {
    TScheduleDays days;
    for (int d = 1; d <= cLastDayOfMonth; ++d)
        days[d] = m_monthButtons[d - 1]->isChecked();
    return days;
}

void TfrmVMBackupSchedules::SetSelectedDaysOfMonth(const TScheduleDays& days) {
    // Every button is set, so days not in the argument are released; an empty argument releases
    // all of them.
    for (int d = 1; d <= cLastDayOfMonth; ++d)
        m_monthButtons[d - 1]->setChecked(days[d]);
}
