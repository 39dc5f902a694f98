#pragma once

#include "desktop/base/NavigableWindow.h"
#include "desktop/selection/MachineFacts.h"
#include "vmware/vmInventory.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

// The virtual machine selection window: the machines VMware Fusion has registered; adds one to the jobs.
// Opened from the jobs window it returns there.
class TfrmVMSelectionList : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMSelectionList();

protected:
    void FormShow() override;

private:
    void BuildControls();
    QLabel* AddLabel(const char* sName, const char* sText, int iTop, int iWidth, int iHeight = 15);
    // Appends the listed machines of one inventory.
    void AddvmListToListBox(const TvmList& list);
    // Shows the selected machine.
    void ReadVirtualMachineList();
    void ShowFacts(const TMachineFacts& facts);
    void displayAnnotation(const std::vector<std::string>& lines);
    void AddBtnClick();
    void HelpBtnClick();
    // Leaves the window for the jobs window, where the machine sVmx (if any) is selected.
    void ClosePanel(const std::string& sVmx);
    // The .vmx path kept with the selected item; empty when none is selected.
    std::string SelectedVmx() const;

    QListWidget* m_list = nullptr;
    QLabel* m_machine = nullptr;
    QLabel* m_guestOS = nullptr;
    QLabel* m_cpu = nullptr;
    QLabel* m_memory = nullptr;
    QLabel* m_location = nullptr;
    QLabel* m_diskSize = nullptr;
    QLabel* m_picture = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};
