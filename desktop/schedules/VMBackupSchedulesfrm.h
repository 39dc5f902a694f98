#pragma once

#include "desktop/base/NavigableWindow.h"
#include "desktop/schedules/ScheduleEditor.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimeEdit;
class TWarningStrip;

// The schedule editor: the schedules of "schedules.ini", one edited at a time. Opened from the jobs window
// it serves to pick a schedule and attach it to the machine selected there.
class TfrmVMBackupSchedules : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupSchedules();

    // The identifier of the selected row's schedule; empty when no row is selected or it is not saved yet.
    std::string GetSelectedScheduleID() const;
    // Opened from the jobs window.
    static bool isLookupMode();

protected:
    void FormShow() override;
    void FormHide() override;
    void FormCloseQuery() override;

private:
    void BuildGrid();
    void BuildEditor();
    static QWidget* NewPage(const char* sName);
    QDateEdit* AddDateEdit(QWidget* page, const char* sLabel, const char* sName, int iWidth);
    QWidget* BuildDateTab();
    QWidget* BuildWeekTab();
    QWidget* BuildMonthTab();
    QWidget* BuildYearTab();
    void BuildTargetWarning();
    QLabel* AddLabel(QWidget* parent, const char* sName, const QString& sText, const QRect& place);
    QSpinBox* AddNumberBox(QWidget* parent, const char* sName, const TNumberRange& range, const QRect& place);

    void CreateBackupTargetListBoxOptions();
    void FillListBoxFromFile();
    void entryDisplayRow(int iRow);
    void entryDisplay(const TScheduleItem& item);
    void entryEnabled(bool bEnabled);
    TScheduleControls ReadControls() const;
    void ApplyControls(const TScheduleControls& controls);
    void onChangeScheduleRow(int iRow);
    void SelectRow(int iRow);
    void ScheduleComboChange();
    void AddScheduleButtonClick();
    void DeleteScheduleButtonClick();
    void AddBtnClick();
    void ClosePanel(const std::string& sVmx);
    void SayNameRefused();

    TScheduleDays GetSelectedDaysOfWeek() const;
    void SetSelectedDaysOfWeek(const TScheduleDays& days);
    TScheduleDays GetSelectedDaysOfMonth() const;
    void SetSelectedDaysOfMonth(const TScheduleDays& days);

    TScheduleEditor m_editor;
    bool m_bEditorEnabled = false;

    QTableWidget* m_grid = nullptr;
    QPushButton* m_addSchedule = nullptr;
    QPushButton* m_deleteSchedule = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_kind = nullptr;
    QTabWidget* m_details = nullptr;
    QDateEdit* m_date = nullptr;
    QSpinBox* m_repeatAfter = nullptr;
    QSpinBox* m_repeatTimes = nullptr;
    QCheckBox* m_unlimited = nullptr;
    std::array<QPushButton*, 7> m_weekButtons{};
    std::array<QPushButton*, 32> m_monthButtons{};
    QDateEdit* m_yearDate = nullptr;
    QTimeEdit* m_time = nullptr;
    QSpinBox* m_quota = nullptr;
    QComboBox* m_target = nullptr;
    TWarningStrip* m_warning = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_cancel = nullptr;
    // Everything that entryEnabled switches: the editor's controls and their labels.
    std::vector<QWidget*> m_editorControls;
};
