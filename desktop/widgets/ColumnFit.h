#pragma once

#include "util/DateTime.h"

#include <QString>
#include <string>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QTableView;

// What one column of a grid must show whole: its designed width, and the texts (beside its heading) that
// must fit uncut. The designed widths suit another platform's font; here a column is widened where its
// heading or a sample needs more, measured with the grid's own font and style.
struct TColumnFit {
    int iDesigned = 0;
    std::vector<QString> samples;
};

// The width a cell needs to show text whole, its grid line included.
int CellTextWidth(const QAbstractItemView* grid, const QString& text);
// The width the heading of a column needs whole.
int HeadingWidth(const QHeaderView* header, int iColumn);

// Gives every visible column its designed width, or what its heading and samples need when that is more,
// and returns by how much the columns are wider than the grid shows (0 when they fit). The last visible
// column takes what is left, so the columns reach the grid's edge.
int FitColumns(QTableView* grid, const std::vector<TColumnFit>& columns);

// Samples of what the grids show: a date of the user's form at its widest (a late date in December at
// 23:59:59), texts from the core, and a machine's name of 16 characters.
QString WidestDateSample(std::string (*shown)(TDateTime));
std::vector<QString> SampleTexts(const std::vector<std::string>& texts);
std::vector<QString> MachineNameSamples();
