#pragma once

#include <QStyledItemDelegate>

// Draws a grid's cells as usual, cut with the given elision; a cell whose text does not fit its column
// shows the whole text as its tool tip (a cell that fits shows none).
class TCutTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TCutTextDelegate(QObject* parent, Qt::TextElideMode elide = Qt::ElideRight);

    // True when the text of index does not fit the cell drawn with option.
    bool IsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Qt::TextElideMode m_elide;
};
