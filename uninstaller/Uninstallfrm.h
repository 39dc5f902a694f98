#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

// The uninstaller's only window: what the program does, the choice to remove the configuration as well,
// and the button that asks once more and then removes the installation. Its first show runs the
// start-up checks; a user other than root is told so and the program ends there.
class TfrmUninstall : public QWidget {
    Q_OBJECT
public:
    static constexpr int cClientWidth = 640;
    static constexpr int cClientHeight = 480;

    TfrmUninstall();

protected:
    void FormShow();
    void UninstallBtnClick();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_image = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_description = nullptr;
    QCheckBox* m_removeAll = nullptr;
    QLabel* m_workerRemoved = nullptr;
    QPushButton* m_uninstall = nullptr;
};
