#pragma once

#include "util/DateTime.h"

#include <string>
#include <vector>

class QAbstractItemView;

// The width of a grid column that shows one of these texts: at least iDesigned, and wide enough for the
// widest of them in the grid's font.
int TextColumnWidth(const QAbstractItemView* grid, const std::vector<std::string>& texts, int iDesigned);
// The width of a grid column that shows dates in the user's form: as TextColumnWidth for the widest date of
// that form (a late date in December at 23:59:59).
int DateColumnWidth(const QAbstractItemView* grid, std::string (*shown)(TDateTime), int iDesigned);
