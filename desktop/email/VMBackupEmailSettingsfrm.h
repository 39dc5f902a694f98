#pragma once

#include "desktop/base/NavigableWindow.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

// The e-mail settings window: the notification settings of the System row on three tabs, stored whenever
// the window hides (a move, Back or Forward; not a close by the title bar), and a test mail sent with the
// stored settings exactly as the worker sends its notification. The password is masked and never shown.
class TfrmVMBackupEmailSettings : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupEmailSettings();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void BuildAccountsTab(QTabWidget* tabs);
    void BuildServerTab(QTabWidget* tabs);
    void BuildMessageTab(QTabWidget* tabs);

    void loadFromDatabase();
    void saveFormChanges();
    void oTestSettingsBtnClick();
    void HelpBtnClick();

    QLineEdit* m_senderName = nullptr;
    QLineEdit* m_senderAddress = nullptr;
    QLineEdit* m_receiverName = nullptr;
    QLineEdit* m_receiverAddress = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QSpinBox* m_port = nullptr;
    QComboBox* m_encryption = nullptr;
    QLineEdit* m_onSuccess = nullptr;
    QLineEdit* m_onFailure = nullptr;
    QLineEdit* m_onWarning = nullptr;
    QCheckBox* m_sendSuccess = nullptr;
    QCheckBox* m_sendFailure = nullptr;
    QCheckBox* m_sendWarning = nullptr;
};
