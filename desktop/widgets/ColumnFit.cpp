#include "desktop/widgets/ColumnFit.h"

#include "gui/QtText.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace {

// The width the grid shows its columns in: the grid less its frame and the vertical scroll bar, which
// the grids always show.
int ShownWidth(const QTableView* grid) {
    int width = grid->width() - 2 * grid->frameWidth();
    if (grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width -= grid->verticalScrollBar()->sizeHint().width();
    return width;
}

int NeededWidth(const QTableView* grid, int iColumn, const TColumnFit& fit) {
    int width = std::max(fit.iDesigned, HeadingWidth(grid->horizontalHeader(), iColumn));
    for (const QString& sample : fit.samples)
        width = std::max(width, CellTextWidth(grid, sample));
    return width;
}

} // namespace

int CellTextWidth(const QAbstractItemView* grid, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QSize size = grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid);
    const auto* table = qobject_cast<const QTableView*>(grid);
    // A few points more, against glyph widths that round up as they are laid out.
    const int slack = 3;
    return size.width() + slack + (table && table->showGrid() ? 1 : 0);
}

int HeadingWidth(const QHeaderView* header, int iColumn) {
    // The header's own measure, with its font, margins and the style sheet's padding.
    return header->sectionSizeHint(iColumn);
}

int FitColumns(QTableView* grid, const std::vector<TColumnFit>& columns) {
    grid->ensurePolished();
    QHeaderView* header = grid->horizontalHeader();
    header->ensurePolished();
    // A heading drawn bold when its column counts as selected would no longer fit.
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    int total = 0;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        const int width = NeededWidth(grid, column, columns[static_cast<size_t>(column)]);
        grid->setColumnWidth(column, width);
        total += width;
    }
    return std::max(0, total - ShownWidth(grid));
}

QString WidestDateSample(std::string (*shown)(TDateTime)) {
    return ToQString(shown(EncodeDateTime({2028, 12, 28, 23, 59, 59, 0})));
}

std::vector<QString> SampleTexts(const std::vector<std::string>& texts) {
    std::vector<QString> samples;
    for (const std::string& text : texts)
        samples.push_back(ToQString(text));
    return samples;
}

std::vector<QString> MachineNameSamples() {
    // Names of 16 characters as people give them, with capitals, digits and blanks.
    return {QStringLiteral("Windows 11 Build"), QStringLiteral("Office Desktop 2"),
            QStringLiteral("Mail Server 2024")};
}
