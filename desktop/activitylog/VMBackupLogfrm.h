#pragma once

#include "desktop/base/NavigableWindow.h"

class QComboBox;
class QTableView;
class TActivityLogModel;

// The activity log window: the Log rows of the worker and the desktop application, newest first, at the
// summary level ("Normal") or with every detail row ("Details"). Each show lists the summary anew.
class TfrmVMBackupLog : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupLog();

    // Lists the rows of the level (1: details, else the summary); the number of rows filled.
    int LoadGridFromDatabase(int eLevel);

protected:
    void FormShow() override;

private:
    void LogDetailComboChange();
    void HelpBtnClick();

    QTableView* m_grid = nullptr;
    TActivityLogModel* m_rows = nullptr;
    QComboBox* m_level = nullptr;
};
