#pragma once

#include "desktop/base/NavigableWindow.h"
#include "jobs/JobItem.h"
#include "types/ScheduleTypes.h"

#include <string>

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

// The backup jobs window: the machines of "jobs.ini" with their active-backup check boxes, the schedules
// attached to the selected machine with their next and last runs, adding and removing machines and
// schedules (through the selection window and the schedule editor), and an on-demand backup.
class TfrmVMBackupJobs : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupJobs();

    // The .vmx path of the selected machine; empty when none is selected.
    std::string GetSelectedVmx() const;
    // Selects the row of the last job whose path is sVmx; nothing for an empty path or an unknown one.
    void SelectJobforVmx(const std::string& sVmx);

protected:
    void FormShow() override;

private:
    void BuildJobList();
    void BuildScheduleGrid();
    QPushButton* AddSmallButton(const char* sName, const QString& sText, int iLeft, int iTop);

    void FillListBoxFromFile();
    void displayJobRows(const TJobItem& Job);
    void GoToBackupArchivesForm();
    // The job of a row through its tag; nullptr when the tag is empty or out of range.
    const TJobItem* JobOfRow(const QListWidgetItem* row) const;
    QListWidgetItem* SelectedRow() const;

    void JobListBoxChange();
    void DoJobSelectChange(QListWidgetItem* row);
    void AddJobButtonClick();
    void DeleteJobButtonClick();
    void AddScheduleButtonClick();
    void DeleteScheduleButtonClick();
    void BackupNowButtonClick();
    void HelpBtnClick();

    TScheduleList FScheduleList;
    TVMBackupJobList FJobList;

    QListWidget* m_jobList = nullptr;
    QLabel* m_footerHint = nullptr;
    QPushButton* m_backupNow = nullptr;
    QTableWidget* m_scheduleGrid = nullptr;
    QFrame* m_noSchedule = nullptr;
};

// The one jobs window, created and freed with the other long-lived windows; the selection window and the
// schedule editor call it.
inline TfrmVMBackupJobs* frmVMBackupJobs = nullptr;
