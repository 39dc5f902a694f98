/*
 * Widens grid columns beyond their designed width when texts would be cut: TextColumnWidth takes
 * the widest text measured in the grid's font plus a fixed cell padding, never less than
 * iDesigned, and DateColumnWidth measures the widest date that the given date form produces.
 */
#include "desktop/widgets/ColumnWidth.h"

#include "gui/QtText.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <algorithm>

int TextColumnWidth(const QAbstractItemView* grid, const std::vector<std::string>& texts, int iDesigned) {
    const int cCellPadding = 14;
    const QFontMetrics metrics(grid->font());
    int width = iDesigned;
    for (const std::string& text : texts)
        width = std::max(width, metrics.horizontalAdvance(ToQString(text)) + cCellPadding);
    return width;
}

int DateColumnWidth(const QAbstractItemView* grid, std::string (*shown)(TDateTime), int iDesigned) {
    return TextColumnWidth(grid, {shown(EncodeDateTime({2028, 12, 28, 23, 59, 59, 0}))}, iDesigned);
}
