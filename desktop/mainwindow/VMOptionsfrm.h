#pragma once

#include "desktop/base/NavigableWindow.h"

#include <vector>

class QFrame;
class QLabel;
class QToolButton;

// The Options window, the hub from which every other window is reached: three strips of picture buttons
// with their labels. "Show All" does nothing here.
class TfrmVMOptions : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMOptions();

protected:
    void FormShow() override;
    void ShowAllBtnClick() override {}

private:
    QFrame* AddStrip(const char* sName, const QString& sCaption, int iTop);
    void AddButton(QFrame* strip, int iColumn, const char* sName, const QString& sLabel, const char* sPicture,
                   const char* sHandler, std::function<void()> handler);
    void HelpBtnClick();

    QFrame* m_vmStrip = nullptr;
    QFrame* m_backupStrip = nullptr;
    QFrame* m_maintenanceStrip = nullptr;
    std::vector<QLabel*> m_captions;
    std::vector<QToolButton*> m_buttons;
};
