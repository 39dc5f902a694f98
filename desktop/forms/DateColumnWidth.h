#pragma once

#include "util/DateTime.h"

#include <string>

class QAbstractItemView;

// The width of a grid column that shows dates in the user's form: at least iDesigned, and wide enough for
// the widest date of that form (a late date in December at 23:59:59) in the grid's font.
int DateColumnWidth(const QAbstractItemView* grid, std::string (*shown)(TDateTime), int iDesigned);
