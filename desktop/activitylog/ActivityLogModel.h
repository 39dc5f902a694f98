#pragma once

#include "desktop/activitylog/ActivityLogQuery.h"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// The rows of the activity log window: "Date", "Virtual Machine" and "Activity", newest first. Rows are
// read a page at a time as the grid scrolls to them, so a long log opens as fast as a short one.
class TActivityLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int cPageRows = 200;

    explicit TActivityLogModel(QObject* parent = nullptr);

    // Empties the grid and reads the first page of the level; the number of rows filled. A database error
    // goes to the error handler and leaves the rows filled so far.
    int Load(int eLevel);
    // Told the database layer's message when reading fails.
    void SetErrorHandler(std::function<void(const std::string&)> handler) { m_onError = std::move(handler); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct TShownRow {
        QString date, name, activity;
    };
    void ReadPage();

    std::vector<TShownRow> m_rows;
    int m_level = allSummary;
    int64_t m_oldestID = 0;
    bool m_atEnd = true;
    std::function<void(const std::string&)> m_onError;
};
