#pragma once

#include "db/JobStatus.h"
#include "desktop/archive/DatabaseChanges.h"
#include "desktop/archive/JobRowFollow.h"
#include "desktop/base/NavigableWindow.h"
#include "types/SharedTypes.h"

#include <QTimer>
#include <cstdint>
#include <string>

class QLineEdit;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QTableView;
class TArchiveGridModel;
class TWarningStrip;

// The backup archive window: every archive the worker has made or imported, the running job's progress
// polled once a second, and the requests on an archive (restore, restore into the running state, delete,
// compress, decompress) that the worker carries out. It never changes an archive itself.
class TfrmVMBackupArchive : public TNavigableWindow {
    Q_OBJECT
public:
    static constexpr int cProgressIntervalMs = 1000;
    static constexpr int cTimerStartDelayMs = 200;

    TfrmVMBackupArchive();

    int LoadGridFromDatabase();
    // -1 when the grid has no rows or none is selected.
    int SelectedArchiveID() const;
    void OnChangeArchiveRow(int iRow);
    void EnableButtons();
    void DisableButtons();
    void ShowError(const std::string& Message);
    void HideError();
    void PollCurrentJobStatus();
    void UpdateActiveArchiveGridRowTimeSpend(int iDuration);
    void UpdateActiveArchiveGridRowStatus(int ArchiveID);

    void RestoreSelectedRow();
    void DeleteSelectedRow();
    void BackupCompressSelectedRow();
    void BackupDecompressSelectedRow();
    void ShowDetailsSelectedRow();
    void BackupCommentsSelectedRow();
    void ShowInFinderSelectedRow();

    // One tick of ProgressTimer.
    void ProgressUpdate();
    // What ProgressTimer runs: the tick under the handler guard, skipped while an earlier tick's error is
    // being shown (a database that stays locked would otherwise stack up dialogs).
    void ProgressTimerTick();
    bool ProgressTimerActive() const { return ProgressTimer.isActive() || m_timerStart.isActive(); }
    bool TimerEventEnabled() const { return FbTimerEventEnabled; }
    int ActiveRow() const { return FActiveRow; }
    int RunID() const { return FRunID; }

protected:
    void FormShow() override;
    void BackImgClick() override;
    void FwdImgClick() override;
    void ShowAllBtnClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Progress polling waits while the window itself reads archive rows or shows a dialog.
    class TPollingPause {
    public:
        explicit TPollingPause(TfrmVMBackupArchive& window) : m_window(window) {
            m_window.FbTimerEventEnabled = false;
        }
        ~TPollingPause() { m_window.FbTimerEventEnabled = true; }
        TPollingPause(const TPollingPause&) = delete;
        TPollingPause& operator=(const TPollingPause&) = delete;

    private:
        TfrmVMBackupArchive& m_window;
    };

    void BuildGrid();
    void BuildFooter();
    // LoadGridFromDatabase; with bKeepSameRows the view keeps its rows, scroll position and selection when
    // the rows read are the same as those shown.
    int LoadGrid(bool bKeepSameRows);
    // The progress of the running job on its archive: the bar, the detail line and the time in its row.
    void ShowJobProgress(int ArchiveID);
    // Reads the grid again after the worker changed the database, keeping the user's archive selected;
    // the selection logic runs again when that archive changed, and the buttons go off when it is gone.
    void RefreshGrid();
    // The detail line tells how the newest job that ended since the last look went.
    void ShowJobEnd();
    void StopProgressTimer();
    bool IsGridRow(int iRow) const;
    // Selects a row for the user; this is not their choice (see m_jobRow).
    void SelectGridRow(int iRow);
    int SelectedGridRow() const;
    void ArchiveGridSelChanged();
    void ArchiveGridMouseDown(QMouseEvent* event);
    // Delete, compress and decompress: a confirmation, then the request.
    void QueueArchiveJob(const char* sQuestion, TJobType eJobType);
    // The details or notes dialog of the selected archive, shown modally.
    template <class TDialog> void ShowArchiveDialog(void (TDialog::*forArchive)(int));
    void HelpBtnClick();

    TJobStatus FCurrentJob;
    int FActiveRow = -1;
    int FLastRow = -1;
    int FRunID = -1;
    // The start of the running job for which the grid was last loaded.
    std::string m_sRunStart;
    TDatabaseChanges m_changes;
    // Until the user picks a row, the selection follows the job's row.
    TJobRowFollow m_jobRow;
    bool m_bSelectingRow = false;
    // The activity-log row up to which job ends have been looked at.
    int64_t m_iSeenLogID = 0;
    // The folder the user chose last for a restore in this run; empty: the home folder.
    std::string m_sRestoreFolder;
    bool FbTimerEventEnabled = true;
    bool m_bInTick = false;

    TArchiveGridModel* m_model = nullptr;
    QTableView* ArchiveGrid = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QLineEdit* ArchiveDetailEdit = nullptr;
    QProgressBar* JobProgressBar = nullptr;
    TWarningStrip* oArchiveWarningText = nullptr;
    QTimer ProgressTimer;
    QTimer m_timerStart;
};
