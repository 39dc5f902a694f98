/*
 * Fills a three-column, read-only table model with activity log rows, one page at a time. Load
 * resets the model and reads the first page. The view then calls canFetchMore and fetchMore, and
 * each call reads the next page below the oldest identifier seen so far. ReadPage turns each
 * database row into display text once, so data only indexes stored strings. m_atEnd stops further
 * reads after a short page or a failed read.
 */
#include "desktop/activitylog/ActivityLogModel.h"

#include "gui/QtText.h"
#include <exception>

#include <limits>

TActivityLogModel::TActivityLogModel(QObject* parent) : QAbstractTableModel(parent) {}

int TActivityLogModel::Load(int eLevel) {
    beginResetModel();
    m_rows.clear();
    m_level = eLevel;
    // Starting at the largest identifier makes the first page the newest rows, since each page
    // asks for identifiers below this value.
    m_oldestID = std::numeric_limits<int64_t>::max();
    m_atEnd = false;
    endResetModel();
    // The reset has already ended, so the first page arrives as an ordinary row insertion.
    ReadPage();
    return rowCount();
}

void TActivityLogModel::ReadPage() {
    std::vector<TActivityLogRow> page;
    try {
        page = ReadActivityLogPage(m_level, m_oldestID, cPageRows);
    } catch (const std::exception& e) {
        // A failure ends fetching, so the view does not repeat the failing read on every scroll;
        // rows already shown stay.
        m_atEnd = true;
        if (m_onError)
            m_onError(e.what());
        return;
    }
    // A short page means the log holds no more rows. With cPageRows at 200, a page of 150 ends
    // fetching. A full page of exactly 200 allows one more read, which may come back empty and
    // then returns before any insertion.
    if (page.size() < static_cast<size_t>(cPageRows))
        m_atEnd = true;
    if (page.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    for (const TActivityLogRow& row : page)
        m_rows.push_back({ToQString(ActivityLogDateText(row.sLogDate)), ToQString(row.sName),
                          ToQString(ActivityLogActivityText(row))});
    // Pages come in descending identifier order, so the last row is the oldest and the next page
    // starts below it.
    m_oldestID = page.back().iID;
    endInsertRows();
}

int TActivityLogModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TActivityLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TActivityLogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const TShownRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case 0:
        return row.date;
    case 1:
        return row.name;
    case 2:
        return row.activity;
    default:
        return {};
    }
}

QVariant TActivityLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* const cTitles[] = {"Date", "Virtual Machine", "Activity"};
    return section >= 0 && section < 3 ? QString::fromLatin1(cTitles[section]) : QVariant();
}

bool TActivityLogModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

void TActivityLogModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        ReadPage();
}
