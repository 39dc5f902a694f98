/*
 * A styled item delegate that elides cell text with a chosen mode and shows the whole text as a
 * tool tip only when the cell cuts it; initStyleOption sets the elision each time a cell's options
 * are built, and helpEvent asks IsCut before showing a tip.
 */
#include "desktop/widgets/CutTextDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

TCutTextDelegate::TCutTextDelegate(QObject* parent, Qt::TextElideMode elide)
    : QStyledItemDelegate(parent), m_elide(elide) {}

void TCutTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = m_elide;
}

bool TCutTextDelegate::IsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A cell is cut when the width its text wants, as sizeHint reports it, exceeds the width of
    // the rect it is drawn in.
    return sizeHint(option, index).width() > option.rect.width();
}

bool TCutTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Returning true consumes the event, so a cell that fits shows no tip and a tip still showing
    // from another cell is hidden.
    if (!IsCut(option, index)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       view->visualRect(index));
    return true;
}
