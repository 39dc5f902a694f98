/*
 * Builds the activity log window around a read-only table view fed by TActivityLogModel, with a
 * level combo box and a help button. Each show puts the combo back on the summary level without
 * firing its change handler, then reloads the model. A later combo change reloads at the chosen
 * level. Read failures inside the model, including those during scrolling, reach the user as an
 * information dialog.
 */
#include "desktop/activitylog/VMBackupLogfrm.h"

#include "desktop/activitylog/ActivityLogModel.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/widgets/ColumnFit.h"
#include "desktop/widgets/CutTextDelegate.h"
#include "desktop/widgets/ShownDateTime.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

TfrmVMBackupLog::TfrmVMBackupLog()
    : TNavigableWindow(C_frmVMBackupLog, "frmVMBackupLog", QStringLiteral("Activity Log")) {
    m_rows = new TActivityLogModel(this);
    // Without this handler a failed read would only stop fetching, silently.
    m_rows->SetErrorHandler([](const std::string& sMessage) { TMessageDialogs::Information(sMessage); });

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("ActivityLogGrid"));
    m_grid->setGeometry(16, cToolBarHeight + 12, 608, 394);
    m_grid->setModel(m_rows);
    m_grid->setAlternatingRowColors(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // The columns fit the grid, so a horizontal bar shows only once the user widens one; a cut activity
    // shows whole as its tool tip.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setItemDelegate(new TCutTextDelegate(m_grid));
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->verticalHeader()->hide();
    // Every row has the same fixed 21-pixel height, and the hidden vertical header gives the user
    // no way to resize rows.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(21);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Each column has a design width of 129, 152 or 307 and sample texts for fitting to the fonts.
    // The date column's sample is the widest date in the same short-date, long-time form the model
    // shows. The activity column has no samples.
    FitColumnsToFonts(m_grid,
                      {{129, {WidestDateSample(ShortDateLongTime)}}, {152, MachineNameSamples()}, {307, {}}});
    // The selected row stays marked while the grid is not focused.
    QPalette colours = m_grid->palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    m_grid->setPalette(colours);

    AddHelpButton(QRect(16, 459, 28, 28), [this] { HelpBtnClick(); });

    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("LogDetailCombo"));
    m_level->addItems({QStringLiteral("Normal"), QStringLiteral("Details")});
    m_level->setGeometry(504, 459, 120, 28);
    // The handler runs through GuardedSlot under the name LogDetailComboChange.
    connect(m_level, &QComboBox::currentIndexChanged, this,
            GuardedSlot(HandlerName("LogDetailComboChange"), [this] { LogDetailComboChange(); }));
}

void TfrmVMBackupLog::FormShow() {
    {
        // The blocker keeps setCurrentIndex from firing the change handler, which would load the
        // summary once more before the explicit load below.
        const QSignalBlocker quiet(m_level);
        m_level->setCurrentIndex(0);
    }
    // Called explicitly because no change signal fires when the combo was already at index 0.
    LoadGridFromDatabase(0);
}

int TfrmVMBackupLog::LoadGridFromDatabase(int eLevel) {
    // Any level but 1 maps to the summary, so no other value reaches the query.
    return m_rows->Load(eLevel == 1 ? allDetails : allSummary);
}

void TfrmVMBackupLog::LogDetailComboChange() {
    // Index 1 is Details. Index 0, or -1 when nothing is selected, loads the summary.
    LoadGridFromDatabase(m_level->currentIndex() == 1 ? 1 : 0);
}

void TfrmVMBackupLog::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/backup-log/"));
}
