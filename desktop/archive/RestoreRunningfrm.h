#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

// The user chose the running state and pressed Continue in the last restore-running dialog.
inline bool bRestoreRunning = false;

// Asks how a backup of a running machine is restored: in the shut-down state or in the running state.
// The running state can be chosen only when supported. Gives 1 for Continue (bRestoreRunning then holds
// the choice) and 2 for Cancel or the close button.
int restoreRunningDlg(bool supported);

class TfrmRestoreRunning : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrContinue = 1;
    static constexpr int mrCancel = 2;

    explicit TfrmRestoreRunning(QWidget* parent = nullptr);
    void supported(bool bState);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QLabel* AddLabel(const char* sName, const QString& sText, const QRect& place);
    void ContinueBtnClick();

    bool FSupported = true;
    QRadioButton* ShutdownRadio = nullptr;
    QRadioButton* RunningRadio = nullptr;
    QFrame* ErrorBox = nullptr;
};
