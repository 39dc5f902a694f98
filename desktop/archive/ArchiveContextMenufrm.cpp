#include "desktop/archive/ArchiveContextMenufrm.h"

#include "desktop/archive/MenuListAccessible.h"
#include "desktop/widgets/NamedStyles.h"
#include "gui/HandlerGuard.h"

#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace {

constexpr int cWidth = 145;
constexpr int cHeight = 129;
constexpr int cItemHeight = 19;
// The list starts above the window, so that its top edge is hidden.
constexpr int cListOffset = 9;
constexpr int cHeaderHeight = 8;

// The archive's folder opens in the system's file browser, which has a name of its own on the Mac.
const char* ShowInFolderText() {
#ifdef __APPLE__
    return "Show In Finder";
#else
    return "Show in File Manager";
#endif
}

// The menu's list keeps a strip above its items for the header. Screen readers hear of the item that the
// highlight moves to as a menu item; the list's own report would count the separators as items.
class TMenuList : public QListWidget {
public:
    using QListWidget::QListWidget;
    void SetHeaderStrip(int iHeight) { setViewportMargins(0, iHeight, 0, 0); }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QAbstractItemView::currentChanged(current, previous);
        if (current.isValid())
            AnnounceMenuItemFocus(this, current.row());
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        QAbstractItemView::selectionChanged(selected, deselected);
    }
};

} // namespace

TfrmVMBackupArchiveContextMenu::TfrmVMBackupArchiveContextMenu(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmVMBackupArchiveContextMenu"));
    auto* list = new TMenuList(this);
    ListBox1 = list;
    // To a screen reader the window is a menu of menu items, never a dialog holding a list.
    ExposeListAsMenu(this, ListBox1);
    setWindowTitle(QStringLiteral("ArchiveContextmenu"));
    setFixedSize(cWidth, cHeight);
    setStyleSheet(ReadStyleBook(objectName()));

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(0, -cListOffset, cWidth, 147);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setMouseTracking(true);
    ListBox1->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The header sits above the items, in the part of the list that the window hides.
    list->SetHeaderStrip(cListOffset);
    ListBoxHeader1 = new QFrame(ListBox1);
    ListBoxHeader1->setObjectName(QStringLiteral("ListBoxHeader1"));
    ListBoxHeader1->setGeometry(0, cListOffset - cHeaderHeight, cWidth, cHeaderHeight);

    AddItem("AddNotesItem", tr("Add Notes..."));
    AddItem("GetInfoItem", tr("Get Info..."));
    AddItem("ShowInFinderItem", tr(ShowInFolderText()));
    m_compressItem = AddItem("CompressItem", tr("Compress"));
    AddSeparator(5);
    AddItem("RestoreItem", tr("Restore"));
    AddSeparator(5);
    AddItem("DeleteItem", tr("Delete"));
    AddSeparator(12);
    ListBox1->setCurrentRow(miAddNotes);
    ListBox1->setFocus();
    ListBox1->installEventFilter(this);

    connect(ListBox1, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        Guarded("TfrmVMBackupArchiveContextMenu.ListBoxItemEnter", [this, item] {
            if ((item->flags() & Qt::ItemIsSelectable) && ListBox1->currentItem() != item)
                ListBox1->setCurrentItem(item);
        });
    });
    connect(ListBox1, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        Guarded("TfrmVMBackupArchiveContextMenu.ListBoxItemClick", [this, item] { ItemPressed(item); });
    });

    ClosePanelTimer.setInterval(cClosePanelMs);
    connect(&ClosePanelTimer, &QTimer::timeout, this,
            GuardedSlot("TfrmVMBackupArchiveContextMenu.ClosePanelTimerTimer",
                        [this] { ClosePanelTimerTick(); }));
    ClosePanelTimer.start();
}

QListWidgetItem* TfrmVMBackupArchiveContextMenu::AddItem(const char* sName, const QString& sText) {
    auto* item = new QListWidgetItem(sText, ListBox1);
    item->setData(Qt::UserRole, QString::fromLatin1(sName));
    item->setSizeHint(QSize(cWidth, cItemHeight));
    return item;
}

void TfrmVMBackupArchiveContextMenu::AddSeparator(int iHeight) {
    auto* separator = new QListWidgetItem(ListBox1);
    separator->setFlags(Qt::NoItemFlags);
    separator->setSizeHint(QSize(cWidth, iHeight));
}

void TfrmVMBackupArchiveContextMenu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FSelectedItem = -1;
    m_closing = false;
    m_pointerWatch.Reset();
    SetNamedStyle(ListBox1, "ContextMenuItemStyle", "ContextMenuItemStyleDark");
    SetNamedStyle(ListBoxHeader1, "ContextMenuHeader", "ContextMenuHeaderDark");
    m_compressItem->setText(FIsCompressed ? tr("Decompress") : tr("Compress"));
    FitWidth();
}

void TfrmVMBackupArchiveContextMenu::FitWidth() {
    // As wide as its widest item as the list's own style lays it out (font, padding, frame), never
    // narrower than designed.
    int width = cWidth;
    for (int row = 0; row < ListBox1->count(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(ListBox1);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = ListBox1->item(row)->text();
        option.font = ListBox1->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.index = ListBox1->model()->index(row, 0);
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const QSize item =
            ListBox1->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, ListBox1);
        width = std::max(width, item.width() + 2 * ListBox1->frameWidth());
    }
    setFixedSize(width, cHeight);
    ListBox1->setGeometry(0, -cListOffset, width, ListBox1->height());
    ListBoxHeader1->setGeometry(0, cListOffset - cHeaderHeight, width, cHeaderHeight);
    for (int row = 0; row < ListBox1->count(); ++row)
        ListBox1->item(row)->setSizeHint(QSize(width, ListBox1->item(row)->sizeHint().height()));
}

void TfrmVMBackupArchiveContextMenu::ItemPressed(QListWidgetItem* item) {
    if (m_closing || !(item->flags() & Qt::ItemIsEnabled))
        return;
    FSelectedItem = ListBox1->row(item);
    SelectAndClose();
}

void TfrmVMBackupArchiveContextMenu::SelectAndClose() {
    m_closing = true;
    ListBox1->setCurrentRow(FSelectedItem);
    // The user sees the choice highlighted for a moment; the event loop goes on meanwhile.
    QTimer::singleShot(cChoiceShownMs, this, [this] { done(QDialog::Accepted); });
}

bool TfrmVMBackupArchiveContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1 && event->type() == QEvent::KeyPress && !m_closing) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FSelectedItem = ListBox1->currentRow();
            done(QDialog::Accepted);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVMBackupArchiveContextMenu::reject() {
    FSelectedItem = -1;
    QDialog::reject();
}

void TfrmVMBackupArchiveContextMenu::ClosePanelTimerTick() {
    if (!isVisible() || m_closing)
        return;
    if (m_pointerWatch.Tick(QCursor::pos(), frameGeometry()))
        reject();
}
