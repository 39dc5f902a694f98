#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class TDateTimeForms;

// One archive as the archive window's grid lists it.
struct TArchiveGridRow {
    std::string sLogDate; // the start time as stored
    std::string sName;
    std::string sVolume; // as stored
    int iType = 0;
    std::string sStatus;
    int iDuration = 0; // seconds
    int ID = 0;
    // While a job runs on the archive, the time it has taken so far; empty otherwise.
    std::string sDurationShown;
};

// Whether two rows hold the same stored values (the time shown while a job runs aside).
bool SameStoredValues(const TArchiveGridRow& a, const TArchiveGridRow& b);

// The archive window's grid: Date, Virtual Machine, Target, Type, Status, Duration and the hidden archive
// identifier. Cells are put in the user's form only for the rows that are painted, so that loading many
// archives costs little more than reading them.
class TArchiveGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colDate, colName, colTarget, colType, colStatus, colDuration, colID, cColumnCount };

    explicit TArchiveGridModel(QObject* parent = nullptr);
    ~TArchiveGridModel() override;

    void SetRows(std::vector<TArchiveGridRow> rows);
    // SetRows when the rows' stored values differ from those shown; false, and the view keeps its scroll
    // position and selection, when they are the same.
    bool SetRowsIfChanged(std::vector<TArchiveGridRow> rows);
    const TArchiveGridRow& Row(int iRow) const { return m_rows[static_cast<size_t>(iRow)]; }
    // The archive identifiers of the rows, in grid order.
    std::vector<int> IDs() const;
    // The status and duration cells change while a job runs on the row's archive.
    void SetStatusText(int iRow, const std::string& sStatus);
    void SetDurationText(int iRow, const std::string& sDuration);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString CellText(int iRow, int iColumn) const;
    std::vector<TArchiveGridRow> m_rows;
    // The user's date forms as they were at the last load.
    std::unique_ptr<TDateTimeForms> m_forms;
    // Dates in the user's form, made when first painted.
    mutable std::vector<QString> m_shownDates;
};
