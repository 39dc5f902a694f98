/*
 * Presents a list widget used as a pop-up menu to assistive technology as a real menu.
 * ExposeListAsMenu marks the window and the list with a property naming the list. It also
 * installs, once per process, a factory that answers either marked object with a TAccessibleMenu.
 * That menu counts and indexes only rows whose flags are not NoItemFlags. It makes one
 * TAccessibleMenuItem per such row on demand and registers it with the accessibility cache.
 * AnnounceMenuItemFocus tells the platform which item has the highlight, giving its item index
 * rather than its row.
 */
#include "desktop/archive/MenuListAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QVariant>
#include <QWindow>

namespace {

// Set on the window and on the list: the list whose rows are the menu's items.
constexpr const char* cMenuListProperty = "tolvaneMenuList";

// A row with no flags at all is not a menu item; every other row is.
bool IsItemRow(const QListWidget* list, int iRow) {
    const QListWidgetItem* item = list->item(iRow);
    return item && item->flags() != Qt::NoItemFlags;
}

// Walks the rows and counts only item rows. For example, with a non-item row at row 2, item index
// 2 is row 3. Gives -1 when iIndex is out of range.
int RowOfMenuItem(const QListWidget* list, int iIndex) {
    for (int row = 0, index = 0; row < list->count(); ++row) {
        if (!IsItemRow(list, row))
            continue;
        if (index == iIndex)
            return row;
        ++index;
    }
    return -1;
}

int MenuItemCount(const QListWidget* list) {
    int count = 0;
    for (int row = 0; row < list->count(); ++row)
        count += IsItemRow(list, row) ? 1 : 0;
    return count;
}

// One row of the list as a menu item; its parent is the menu window.
class TAccessibleMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The list is held by QPointer, so once the list is destroyed the item reports itself invalid.
    TAccessibleMenuItem(QListWidget* list, int iRow) : m_list(list), m_iRow(iRow) {}

    bool isValid() const override { return m_list && IsItemRow(m_list, m_iRow); }
    // The item has no QObject of its own; it exists only as a row of the list.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // The window's interface is the one the factory makes a TAccessibleMenu, so the item's
        // parent is the menu.
        return m_list ? QAccessible::queryAccessibleInterface(m_list->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? m_list->item(m_iRow)->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect area = m_list->visualItemRect(m_list->item(m_iRow));
        // visualItemRect is in viewport coordinates, while an interface reports screen
        // coordinates.
        return {m_list->viewport()->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        const bool bCurrent = m_list->currentRow() == m_iRow;
        state.focused = bCurrent && m_list->hasFocus();
        // The current row is the highlight. It is reported as hot-tracked even when the list does
        // not have the focus.
        state.hotTracked = bCurrent;
        state.disabled = !(m_list->item(m_iRow)->flags() & Qt::ItemIsEnabled);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // As a click on the row.
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid())
            emit m_list->itemPressed(m_list->item(m_iRow));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Row() const { return m_iRow; }

private:
    QPointer<QListWidget> m_list;
    int m_iRow;
};

// The menu: the window, and the list inside it that takes the keys, both show the menu items.
class TAccessibleMenu : public QAccessibleWidget {
public:
    TAccessibleMenu(QWidget* widget, QListWidget* list)
        : QAccessibleWidget(widget, QAccessible::PopupMenu), m_list(list) {}
    // Frees the item interfaces this menu registered, so they do not stay in the cache after it.
    ~TAccessibleMenu() override {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return m_list ? MenuItemCount(m_list) : 0; }
    QAccessibleInterface* child(int iIndex) const override {
        // Maps the item index to its row first; an index past the last item gives nullptr.
        return m_list ? ItemOfRow(RowOfMenuItem(m_list, iIndex)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!m_list || !child || child->role() != QAccessible::MenuItem)
            return -1;
        // Only interfaces this menu made are found. The key is their row, which is turned back
        // into an item index.
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return MenuItemIndexOfRow(m_list, it.key());
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* item = child(index);
            if (item && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // The current row is the focus child only while the list has the keyboard focus.
        return m_list && m_list->hasFocus() ? ItemOfRow(m_list->currentRow()) : nullptr;
    }
    // A pop-up menu has no name of its own; the window's caption is an internal one.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
    }

private:
    QAccessibleInterface* ItemOfRow(int iRow) const {
        if (!IsItemRow(m_list, iRow))
            return nullptr;
        auto found = m_items.constFind(iRow);
        // Each item interface is made on first request and then reused, so repeated queries for a
        // row give the same interface and id.
        if (found == m_items.cend())
            found = m_items.insert(
                iRow, QAccessible::registerAccessibleInterface(new TAccessibleMenuItem(m_list, iRow)));
        return QAccessible::accessibleInterface(found.value());
    }

    QPointer<QListWidget> m_list;
    // The item interfaces made so far, by row; the accessibility cache holds them until the menu goes.
    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* MenuFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // Only an object marked by ExposeListAsMenu, whose property holds a QListWidget, gets the menu
    // interface. Both the window and the list are marked; for any other object this gives nullptr,
    // and the interface comes from elsewhere.
    auto* list = qobject_cast<QListWidget*>(object->property(cMenuListProperty).value<QObject*>());
    return list ? new TAccessibleMenu(static_cast<QWidget*>(object), list) : nullptr;
}

// An interface made for the object before it was marked is dropped, so that the next query makes the
// menu's.
void ForgetPlainInterface(QObject* object) {
    // A query makes an interface when none exists yet, so the lookup is done only while
    // accessibility is active.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    // An interface that already has the menu's role is kept, so marking the same objects again
    // does not drop it.
    if (iface && iface->role() != QAccessible::PopupMenu)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void ExposeListAsMenu(QWidget* window, QListWidget* list) {
    // A function-local static runs the lambda once, so the factory is installed only on the first
    // call, however many menus are exposed.
    static const bool bInstalled = [] {
        QAccessible::installFactory(MenuFactory);
        return true;
    }();
    (void)bInstalled;
    // Both objects get the property, so a query for either one gives a menu over the same list.
    for (QObject* object : {static_cast<QObject*>(window), static_cast<QObject*>(list)}) {
        object->setProperty(cMenuListProperty, QVariant::fromValue<QObject*>(list));
        ForgetPlainInterface(object);
    }
}

// Counts the item rows above iRow; gives -1 when iRow itself is not an item or is out of range.
// For example, with rows item, item, non-item, item, row 3 is item index 2.
int MenuItemIndexOfRow(const QListWidget* list, int iRow) {
    if (!IsItemRow(list, iRow))
        return -1;
    int index = 0;
    for (int row = 0; row < iRow; ++row)
        index += IsItemRow(list, row) ? 1 : 0;
    return index;
}

void AnnounceMenuItemFocus(QListWidget* list, int iRow) {
    const int index = MenuItemIndexOfRow(list, iRow);
    // No event is sent when no assistive client is active, when the row is not an item, or when
    // the list does not have the focus.
    if (!QAccessible::isActive() || index < 0 || !list->hasFocus())
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    // The child is the item index, as TAccessibleMenu::child counts it, not the row.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}
