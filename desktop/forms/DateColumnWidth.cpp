/*
 * Measures a date column by formatting one late-December 23:59:59 date, adding 14 pixels of
 * padding, and keeping at least the designed width.
 */
#include "desktop/forms/DateColumnWidth.h"

#include "gui/QtText.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <algorithm>

int DateColumnWidth(const QAbstractItemView* grid, std::string (*shown)(TDateTime), int iDesigned) {
    const std::string widest = shown(EncodeDateTime({2028, 12, 28, 23, 59, 59, 0}));
    const int cCellPadding = 14;
    return std::max(iDesigned,
                    QFontMetrics(grid->font()).horizontalAdvance(ToQString(widest)) + cCellPadding);
}
