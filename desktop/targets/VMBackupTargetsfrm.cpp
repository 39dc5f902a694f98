/*
 * Lists the volumes that can hold backups, shows the details of the current one, and marks or
 * unmarks it as a backup target in the application database. FormShow reads the stored targets
 * into FTarget. Then readMounts takes fresh df and mount readings into FDiskFree and FMountData,
 * fills the list and selects its first row. Through currentRowChanged, that selection runs
 * TargetListBoxChange, which fills the labels, the bar, the Add button and the default box. Every
 * handler works on these three snapshots: FTarget is read again after each add or remove, the disk
 * readings only in readMounts.
 */
#include "desktop/targets/VMBackupTargetsfrm.h"

#include "archive/ArchivePaths.h"
#include "db/AppDBSystem.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/targets/BackupImport.h"
#include "desktop/widgets/WarningStrip.h"
#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "system/Mount.h"
#include "util/FileSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Left edge and width of the details column, shared by the labels, the check box and the usage
// bar.
constexpr int cDetailsLeft = 200;
constexpr int cDetailsWidth = 417;
// Height of the usage bar; the fill inside it is 2 pixels lower and starts 1 pixel below the bar's
// top.
constexpr int cBarHeight = 50;
// Item data role that holds the full mount point, because the shown text is a shortened name, may
// carry " (ejected)" and is elided in the middle.
constexpr int cMountPointRole = Qt::UserRole;

const char* const cNoMediaWarning =
    "No external media was found. For selecting a backup target you will have to add a disk.";

// Every detail label shows plain text, so a volume or device name is never read as markup; it is
// 22 pixels high, and callers that need more reset the geometry afterwards.
QLabel* DetailLabel(QWidget* parent, const char* sName, const QString& sText, int iTop) {
    auto* label = new QLabel(sText, parent);
    label->setObjectName(QString::fromLatin1(sName));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(cDetailsLeft, iTop, cDetailsWidth, 22);
    return label;
}

// Shows the busy pointer while the import runs; the window answers nothing until it has ended.
class TBusyPointer {
public:
    // The override is pushed once here and popped once in the destructor, so the normal pointer
    // comes back even when the import throws; copying is forbidden because each copy would pop
    // once more.
    TBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyPointer() { QApplication::restoreOverrideCursor(); }
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;
};

} // namespace

// Only the controls are built here; the volumes and targets are read each time the window is
// shown.
TfrmVMBackupTargets::TfrmVMBackupTargets()
    : TNavigableWindow(C_frmVMBackupTargets, "frmVMBackupTargets", QStringLiteral("Backup Targets")) {
    BuildControls();
}

void TfrmVMBackupTargets::BuildControls() {
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TargetListBox"));
    m_list->setGeometry(16, 56, 149, 369);
    m_list->setTextElideMode(Qt::ElideMiddle);
    // A click makes its row current before it selects it: the window follows the current row, the one the
    // user clicked or moved to, and keeps it selected.
    connect(m_list, &QListWidget::currentRowChanged, this,
            GuardedSlot(HandlerName("TargetListBoxChange"), [this] { TargetListBoxChange(); }));
    // When the selection becomes empty while a row is current, that row is selected again, so the
    // highlighted row is always the one whose details are shown.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_list->currentItem() && m_list->selectedItems().isEmpty())
            m_list->currentItem()->setSelected(true);
    });

    m_size = DetailLabel(this, "SizeLbl", QStringLiteral("Capacity:"), 80);
    m_free = DetailLabel(this, "FreeLbl", QStringLiteral("Available:"), 112);
    m_fileSystem = DetailLabel(this, "FileSystemLbl", QStringLiteral("File System:"), 144);
    m_node = DetailLabel(this, "NodeLbl", QStringLiteral("Node:"), 176);

    m_defaultTarget = new QCheckBox(QStringLiteral("Default Target"), this);
    m_defaultTarget->setObjectName(QStringLiteral("DefaultTargetCb"));
    m_defaultTarget->setGeometry(cDetailsLeft, 216, 200, 24);
    // Strong focus lets a click give the box the focus, so it later receives the FocusOut that
    // eventFilter acts on.
    m_defaultTarget->setFocusPolicy(Qt::StrongFocus);
    m_defaultTarget->installEventFilter(this);
    // clicked comes only from the user, not from setChecked, so UpdateDefaultTargetCheckbox never
    // arms the flag.
    connect(m_defaultTarget, &QCheckBox::clicked, this, [this] { m_defaultTargetClicked = true; });

    m_target = DetailLabel(this, "TargetLbl", QStringLiteral("Not marked as backup target"), 256);
    // Taller than the other labels and word-wrapped, to fit the longest status sentence of
    // UpdateToggleTargetButtonText.
    m_target->setGeometry(cDetailsLeft, 256, cDetailsWidth, 60);
    m_target->setWordWrap(true);
    QFont targetFont = m_target->font();
    targetFont.setPixelSize(15);
    m_target->setFont(targetFont);

    m_used = DetailLabel(this, "UsedLbl", QStringLiteral("Used:"), 328);
    m_used->setGeometry(cDetailsLeft, 328, cDetailsWidth / 2, 22);
    m_totalSize = DetailLabel(this, "TotalSizeLbl", QStringLiteral(":"), 328);
    // The right half takes what the left half leaves: 417 - 208 = 209 pixels, so the two add up to
    // the bar's width.
    m_totalSize->setGeometry(cDetailsLeft + cDetailsWidth / 2, 328, cDetailsWidth - cDetailsWidth / 2, 22);
    m_totalSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_diskRectangle = new QFrame(this);
    m_diskRectangle->setObjectName(QStringLiteral("DiskRectangle"));
    m_diskRectangle->setGeometry(cDetailsLeft, 352, cDetailsWidth, cBarHeight);
    // The fill is a child of the bar and starts 0 pixels wide; ShowDiskUsed sets its width.
    m_fill = new QFrame(m_diskRectangle);
    m_fill->setObjectName(QStringLiteral("oRectFill"));
    m_fill->setGeometry(0, 1, 0, cBarHeight - 2);

    AddHelpButton(QRect(16, 437, 24, 24), [this] { HelpBtnClick(); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(381, 437, 100, 24);
    OnClick(cancel, "CancelBtnClick", [this] { BackImgClick(); });

    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("AddBtn"));
    m_add->setGeometry(497, 437, 120, 24);
    OnClick(m_add, "AddAsTargetBtnClick", [this] { AddAsTargetBtnClick(); });

    m_warning = new TWarningStrip(this, "oTargetWarningText", QRect(16, 465, 601, 32), "oTargetWarningLbl",
                                  QRect(8, 0, 585, 32));
}

void TfrmVMBackupTargets::FormShow() {
    // The targets are read before readMounts, since the ejected entries come from them and
    // selecting the first row already calls isEnabledBackupTarget.
    FTarget = TAppDB::readBackupTargets();
    readMounts();
}

void TfrmVMBackupTargets::AddItems(const TVolumeItems& items) {
    for (const TVolumeItem& volume : items) {
        auto* item = new QListWidgetItem(ToQString(volume.sText), m_list);
        item->setData(cMountPointRole, ToQString(volume.sMountPoint));
        item->setToolTip(ToQString(volume.sMountPoint));
    }
}

void TfrmVMBackupTargets::readMounts() {
    HideWarning();
    // Clearing makes the current row -1; TargetListBoxChange then finds no mount point and
    // returns, leaving the labels as they were until a row is set.
    m_list->clear();
    // Both readings are taken anew on each call, so the list and the details follow the disks as
    // they are now.
    FDiskFree = TDiskFree::Read();
    FMountData = TMount::Read();
    // Mounted volumes come first, in df order, then the stored targets that the mount reading does
    // not list.
    AddItems(ListMountedVolumes(FDiskFree, FMountData));
    addUnmountedTargets();
    const bool empty = m_list->count() == 0;
    m_defaultTarget->setEnabled(!empty);
    m_add->setEnabled(!empty);
    if (!empty) {
        // After the clear the current row is -1, so setting row 0 always changes it, and that
        // row's details are shown through currentRowChanged.
        m_list->setCurrentRow(0);
        return;
    }
    ShowWarning(cNoMediaWarning);
    // Nothing is selected: the details of an earlier selection must not stay.
    ShowVolumeDetails(TVolumeDetails());
    m_target->setText(QStringLiteral("Not marked as backup target"));
    m_add->setText(QStringLiteral("Add Target"));
    m_defaultTarget->setChecked(false);
}

void TfrmVMBackupTargets::addUnmountedTargets() {
    AddItems(ListEjectedTargets(FTarget, FMountData));
}

std::string TfrmVMBackupTargets::SelectedMountPoint() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? ToStdString(item->data(cMountPointRole).toString()) : std::string();
}

bool TfrmVMBackupTargets::isEnabledBackupTarget(const std::string& sMountPoint) const {
    return std::find(FTarget.begin(), FTarget.end(), sMountPoint) != FTarget.end();
}

bool TfrmVMBackupTargets::IsMounted(const std::string& sMountPoint) const {
    return !TMount::ItemForMountPoint(sMountPoint, FMountData.mounts).mountPoint.empty();
}

void TfrmVMBackupTargets::TargetListBoxChange() {
    const std::string mp = SelectedMountPoint();
    if (mp.empty())
        return;
    ShowVolumeDetails(
        DescribeVolume(mp, FDiskFree.mounts, FMountData.mounts, TAppDB::MountRecordForMountPoint(mp)));
    UpdateToggleTargetButtonText(mp);
    UpdateDefaultTargetCheckbox(mp);
}

void TfrmVMBackupTargets::ShowVolumeDetails(const TVolumeDetails& details) {
    m_size->setText(ToQString(details.sCapacity));
    m_totalSize->setText(ToQString(details.sTotalSize));
    m_free->setText(ToQString(details.sAvailable));
    m_used->setText(ToQString(details.sUsed));
    m_fileSystem->setText(ToQString(details.sFileSystem));
    m_node->setText(ToQString(details.sNode));
    ShowDiskUsed(details.Size, details.Available);
}

// The fill width is the bar's width times the used share, rounded: a 417-pixel bar with Size 1000
// and Available 250 gives 0.75, and lround(312.75) = 313 pixels.
void TfrmVMBackupTargets::ShowDiskUsed(uint64_t Size, uint64_t Available) {
    const int width = m_diskRectangle->width();
    m_fill->setGeometry(0, 1, static_cast<int>(std::lround(width * UsedShareOfBar(Size, Available))),
                        cBarHeight - 2);
    m_diskRectangle->update();
}

void TfrmVMBackupTargets::UpdateToggleTargetButtonText(const std::string& sMountPoint) {
    const bool target = isEnabledBackupTarget(sMountPoint);
    if (target) {
        m_target->setText(QStringLiteral("Selection is marked as backup target"));
        m_add->setText(QStringLiteral("Remove Target"));
    } else {
        m_target->setText(
            QStringLiteral("Selection is not a backup target, click \"Add Target\" to add it as a "
                           "destination for your backups."));
        m_add->setText(QStringLiteral("Add Target"));
    }
    // A volume that is not mounted cannot be added: its archive folder would land on the start-up disk.
    m_add->setEnabled(target || IsMounted(sMountPoint));
}

void TfrmVMBackupTargets::UpdateDefaultTargetCheckbox(const std::string& sMountPoint) {
    m_defaultTarget->setChecked(TAppDB::readDefaultTarget() == sMountPoint);
}

bool TfrmVMBackupTargets::eventFilter(QObject* watched, QEvent* event) {
    // The default target changes when the focus leaves the box after the user changed it, not on each click.
    if (watched == m_defaultTarget && event->type() == QEvent::FocusOut && m_defaultTargetClicked) {
        // The flag is cleared before the handler runs, so a handler that fails is not run again on
        // the next focus loss without a new click.
        m_defaultTargetClicked = false;
        Guarded(HandlerName("DefaultTargetCbChange"), [this] { DefaultTargetCbChange(); });
    }
    // The event is passed on in every case, so the box still loses its focus as usual.
    return TNavigableWindow::eventFilter(watched, event);
}

void TfrmVMBackupTargets::DefaultTargetCbChange() {
    const std::string mp = SelectedMountPoint();
    if (mp.empty())
        return;
    // Unchecking clears the stored default, whichever volume it named; checking stores the volume
    // only when it is already in FTarget.
    if (!m_defaultTarget->isChecked())
        TAppDB::setDefaultTarget("");
    else if (isEnabledBackupTarget(mp))
        TAppDB::setDefaultTarget(mp);
    else
        TMessageDialogs::Information("Selected volume is not marked as target yet, cannot set as default.");
}

void TfrmVMBackupTargets::AddAsTargetBtnClick() {
    const std::string mp = SelectedMountPoint();
    if (mp.empty())
        return;
    if (isEnabledBackupTarget(mp)) {
        // Removing asks first, with No as the default answer; only Yes removes the target.
        if (TMessageDialogs::YesNo(
                "Are you sure you want to remove the disk as a target for backups?\nYou will not be able to "
                "select the disk as a target for new backups that you schedule.\nExisting backups that use "
                "this disk will have to be reconfigured to use another target.",
                TDialogAnswer::daNo) == TDialogAnswer::daYes)
            RemoveMountPointFromDatabase(mp);
    } else {
        AddTarget(mp);
    }
    // These run after either branch, also when the user cancelled, so the button text, the status
    // sentence and the default box always follow the database.
    FTarget = TAppDB::readBackupTargets();
    UpdateToggleTargetButtonText(mp);
    UpdateDefaultTargetCheckbox(mp);
}

void TfrmVMBackupTargets::AddTarget(const std::string& sMountPoint) {
    const std::string root = ArchiveTreeRoot(sMountPoint);
    // An existing archive tree means the disk was used before. Yes imports its archives and then
    // adds the target, No only adds it, and Cancel leaves everything as it was.
    if (DirectoryExists(root)) {
        const TDialogAnswer answer = TMessageDialogs::YesNoCancel(
            "The selected device already has been used as a backup folder by Tolvane.\nDo you want to import "
            "any of the previously made backups?",
            TDialogAnswer::daYes);
        if (answer == TDialogAnswer::daYes) {
            TMessageDialogs::Information(DiscoveredBackupsMessage(DiscoverBackupsAtMountPoint(sMountPoint)));
            AddMountPointToDatabase(sMountPoint);
        } else if (answer == TDialogAnswer::daNo) {
            AddMountPointToDatabase(sMountPoint);
            TMessageDialogs::Information(
                "Device added as Target. Note that the old backups are not removed.");
        }
        return;
    }
    std::error_code ec;
    // With an error code, create_directories does not throw; success is judged by whether the
    // folder exists afterwards, whatever the call reported.
    std::filesystem::create_directories(root, ec);
    if (DirectoryExists(root)) {
        AddMountPointToDatabase(sMountPoint);
        return;
    }
    TMessageDialogs::Information("Not able to create the backup folder " + root +
                                 " where backups would be stored.\nUnable to mark this disk as a backup "
                                 "target.\nVerify user permissions and make sure the disk is writable.");
}

// Only a volume found in the mount snapshot is stored, with its whole mount record; an unmounted
// one is not added and no message says so.
void TfrmVMBackupTargets::AddMountPointToDatabase(const std::string& sMountPoint) {
    const TMountRecord mount = TMount::ItemForMountPoint(sMountPoint, FMountData.mounts);
    if (!mount.mountPoint.empty())
        TAppDB::addBackupTarget(mount);
}

void TfrmVMBackupTargets::RemoveMountPointFromDatabase(const std::string& sMountPoint) {
    TMountRecord mount = TMount::ItemForMountPoint(sMountPoint, FMountData.mounts);
    // A target that is not mounted is removed by its stored mount point.
    if (mount.mountPoint.empty())
        mount.mountPoint = sMountPoint;
    TAppDB::removeBackupTarget(mount);
    // The default target is cleared too when it named this mount point, so it never points at a
    // removed target.
    if (TAppDB::readDefaultTarget() == sMountPoint)
        TAppDB::setDefaultTarget("");
}

int TfrmVMBackupTargets::DiscoverBackupsAtMountPoint(const std::string& sMountPoint) {
    const TBusyPointer busy;
    // The qualified name calls the free import function, not this member; the busy pointer lasts
    // for exactly that call.
    return ::DiscoverBackupsAtMountPoint(sMountPoint);
}

void TfrmVMBackupTargets::ShowWarning(const std::string& sMessage) {
    m_warning->ShowWarning(sMessage);
}

void TfrmVMBackupTargets::HideWarning() {
    m_warning->HideWarning();
}

void TfrmVMBackupTargets::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/configuring-tolvane-set-a-backup-target/"));
}
