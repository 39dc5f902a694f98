/*
 * Holds the archive grid's rows and serves them to a Qt view as a read-only table. SetRows and
 * SetRowsIfChanged replace every row under a model reset. Each reset also takes a fresh copy of
 * the user's date forms and empties the cache of shown dates. SetStatusText and SetDurationText
 * change one cell and signal only that cell. data asks CellText for display text, and CellText
 * formats a date when it is first requested and keeps it until the next reset.
 */
#include "desktop/archive/ArchiveGridModel.h"

#include "desktop/archive/ArchiveGridText.h"
#include "desktop/archive/ArchiveSummary.h"
#include "desktop/targets/VolumeList.h"
#include "desktop/widgets/ShownDateTime.h"
#include "gui/QtText.h"
#include "util/Formatting.h"

#include <algorithm>

TArchiveGridModel::TArchiveGridModel(QObject* parent)
    : QAbstractTableModel(parent), m_forms(std::make_unique<TDateTimeForms>()) {}

TArchiveGridModel::~TArchiveGridModel() = default;

void TArchiveGridModel::SetRows(std::vector<TArchiveGridRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    // A new forms object is taken at each load, so a change to the user's date settings appears
    // after the next reload.
    m_forms = std::make_unique<TDateTimeForms>();
    // One null string per row marks a date not yet formatted; this vector is kept the same length
    // as m_rows.
    m_shownDates.assign(m_rows.size(), QString());
    endResetModel();
}

bool SameStoredValues(const TArchiveGridRow& a, const TArchiveGridRow& b) {
    // sDurationShown is left out, so a running job's ticking duration does not count as a change.
    return a.ID == b.ID && a.sLogDate == b.sLogDate && a.sName == b.sName && a.sVolume == b.sVolume &&
           a.iType == b.iType && a.sStatus == b.sStatus && a.iDuration == b.iDuration;
}

bool TArchiveGridModel::SetRowsIfChanged(std::vector<TArchiveGridRow> rows) {
    // The two-range std::equal also compares lengths, so an added or removed row counts as a
    // change; two empty lists are equal.
    if (std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(), SameStoredValues))
        return false;
    SetRows(std::move(rows));
    return true;
}

std::vector<int> TArchiveGridModel::IDs() const {
    std::vector<int> ids;
    ids.reserve(m_rows.size());
    for (const TArchiveGridRow& row : m_rows)
        ids.push_back(row.ID);
    return ids;
}

void TArchiveGridModel::SetStatusText(int iRow, const std::string& sStatus) {
    // iRow is not checked and must be a valid row.
    m_rows[static_cast<size_t>(iRow)].sStatus = sStatus;
    emit dataChanged(index(iRow, colStatus), index(iRow, colStatus));
}

void TArchiveGridModel::SetDurationText(int iRow, const std::string& sDuration) {
    std::string& cell = m_rows[static_cast<size_t>(iRow)].sDurationShown;
    // No signal is sent when the text is unchanged, so a tick that leaves the shown time as it was
    // causes no repaint.
    if (cell == sDuration)
        return;
    cell = sDuration;
    emit dataChanged(index(iRow, colDuration), index(iRow, colDuration));
}

int TArchiveGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TArchiveGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cColumnCount;
}

QVariant TArchiveGridModel::data(const QModelIndex& index, int role) const {
    // Any row past the end gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QString TArchiveGridModel::CellText(int iRow, int iColumn) const {
    const TArchiveGridRow& row = m_rows[static_cast<size_t>(iRow)];
    switch (iColumn) {
    case colDate: {
        // m_shownDates is mutable so this const method can fill it. isNull, not isEmpty, separates
        // a slot never filled from a date that formatted to an empty text.
        QString& shown = m_shownDates[static_cast<size_t>(iRow)];
        if (shown.isNull())
            shown = ToQString(ShownArchiveTime(row.sLogDate, *m_forms));
        return shown;
    }
    case colName:
        return ToQString(row.sName);
    case colTarget:
        return ToQString(VolumeDisplayName(row.sVolume));
    case colType:
        return QString::fromLatin1(ScheduleTypeToString(row.iType));
    case colStatus:
        return ToQString(row.sStatus);
    case colDuration:
        // While a job runs, the live text is shown; otherwise the stored seconds are formatted.
        return ToQString(row.sDurationShown.empty() ? DurationSecondsToString(row.iDuration)
                                                    : row.sDurationShown);
    case colID:
        return QString::number(row.ID);
    default:
        return {};
    }
}

QVariant TArchiveGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The last heading is empty for the hidden identifier column.
    static const char* const cHeaders[cColumnCount] = {"Date",   "Virtual Machine", "Target", "Type",
                                                       "Status", "Duration",        ""};
    return section >= 0 && section < cColumnCount ? QString::fromLatin1(cHeaders[section]) : QVariant();
}
