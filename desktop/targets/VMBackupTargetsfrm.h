#pragma once

#include "db/AppDBBackupTargets.h"
#include "desktop/base/NavigableWindow.h"
#include "desktop/targets/VolumeDetails.h"
#include "desktop/targets/VolumeList.h"
#include "system/DiskFree.h"
#include "system/MountRecord.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class TWarningStrip;

// The backup targets window: the mounted volumes that can hold backups and the targets that are not
// mounted, the selected volume's size, free space, file system and device with a usage bar, marking a
// volume as target or removing it, the default target, and the import of the archives an earlier
// installation left on a disk that is being added.
class TfrmVMBackupTargets : public TNavigableWindow {
    Q_OBJECT
public:
    TfrmVMBackupTargets();

    void readMounts();
    void addUnmountedTargets();
    bool isEnabledBackupTarget(const std::string& sMountPoint) const;
    void UpdateToggleTargetButtonText(const std::string& sMountPoint);
    void UpdateDefaultTargetCheckbox(const std::string& sMountPoint);
    void ShowDiskUsed(uint64_t Size, uint64_t Available);
    void ShowWarning(const std::string& sMessage);
    void HideWarning();
    void AddMountPointToDatabase(const std::string& sMountPoint);
    void RemoveMountPointFromDatabase(const std::string& sMountPoint);
    int DiscoverBackupsAtMountPoint(const std::string& sMountPoint);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void AddItems(const TVolumeItems& items);
    // The full mount point of the current item, the one the user clicked; empty when there is none.
    std::string SelectedMountPoint() const;
    bool IsMounted(const std::string& sMountPoint) const;
    void ShowVolumeDetails(const TVolumeDetails& details);
    void TargetListBoxChange();
    void AddAsTargetBtnClick();
    // Marks the volume as target: creates its archive folder, or offers to import what it holds.
    void AddTarget(const std::string& sMountPoint);
    void DefaultTargetCbChange();
    void HelpBtnClick();

    TDiskFreeData FDiskFree;
    TMountData FMountData;
    TTarget FTarget;
    // Set by a click on the check box, cleared when the focus leaves it.
    bool m_defaultTargetClicked = false;

    QListWidget* m_list = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_free = nullptr;
    QLabel* m_fileSystem = nullptr;
    QLabel* m_node = nullptr;
    QLabel* m_target = nullptr;
    QLabel* m_used = nullptr;
    QLabel* m_totalSize = nullptr;
    QFrame* m_diskRectangle = nullptr;
    QFrame* m_fill = nullptr;
    QCheckBox* m_defaultTarget = nullptr;
    QPushButton* m_add = nullptr;
    TWarningStrip* m_warning = nullptr;
};
