/*
 * Drives the backup-targets window against fake mount and df tools installed in the sandbox, then
 * checks both what the window shows and what it stores through TAppDB. Each test opens the window
 * with ShowTargets, picks a row either by setting it current (Select) or with a mouse click
 * (ClickRow), and presses the window's buttons. Canned dialog answers must be queued with
 * dialogs.Answer before the click that raises the dialog. A target that is in the database but not
 * in the fake mount table stands for an ejected disk.
 */
#include "testbed/FakeVolumeTools.h"
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDBBackupTargets.h"
#include "db/AppDBSystem.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/targets/VMBackupTargetsfrm.h"
#include "system/Mount.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Expected TargetLbl text while the selected volume is not stored as a target.
const std::string cNotTarget =
    "Selection is not a backup target, click \"Add Target\" to add it as a destination for your backups.";
// Expected TargetLbl text once the selected volume is stored as a target.
const std::string cIsTarget = "Selection is marked as backup target";

// The targets window over volumes that the fake mount and df tools report: three disks in the sandbox
// ("Backup" holds the example of the usage bar, "Stick" is read-only, "Full" cannot take the archive
// folder) and the start-up disk, which is never listed.
class TargetsWindowTest : public WindowTest {
protected:
    // Mount points under the sandbox; offsite is never created on disk or listed by the fake
    // tools, and only exists as a stored target.
    std::string backup, stick, full, offsite;

    // The base SetUp runs first because the sandbox paths used below come from it.
    void SetUp() override {
        WindowTest::SetUp();
        const std::string disks = sandbox.Base() + "/disks/";
        backup = disks + "Backup";
        stick = disks + "Stick";
        full = disks + "Full";
        offsite = disks + "Offsite";
        fs::create_directories(backup);
        fs::create_directories(stick);
        fs::create_directories(full);
        // A file where the folder "Tolvane" must go: the archive folder cannot be made, not even by root.
        std::ofstream(full + "/Tolvane") << "in the way\n";
        // The root line on /dev/sda1 is the start-up disk the window must leave out; the other
        // three lines mark Stick as ro and vfat, which the window shows as FAT32, Read-Only.
        InstallFakeVolumeTools(sandbox.Base() + "/tools",
                               "/dev/sda1 on / type ext4 (rw,relatime)\n"
                               "/dev/sdb1 on " +
                                   backup +
                                   " type ext4 (rw,relatime)\n"
                                   "/dev/sdc1 on " +
                                   stick +
                                   " type vfat (ro,relatime)\n"
                                   "/dev/sdd1 on " +
                                   full + " type ext4 (rw,relatime)\n",
                               FakeDfOutput({{"/dev/sda1", 479151816, 123456789, 331234567, "/"},
                                             {"/dev/sdb1", 1000000, 700000, 250000, backup},
                                             {"/dev/sdc1", 15000000, 1000, 14999000, stick},
                                             {"/dev/sdd1", 4000000, 1000000, 3000000, full}}));
    }
    // A target stored by an earlier session whose disk is not mounted now.
    void StoreEjectedTarget() {
        // /dev/sde1 appears in neither fake tool, so the window can only learn of it from this
        // stored record.
        TMountRecord record = TMount::ParseMountLine("/dev/sde1 on " + offsite + " type ext4 (rw,relatime)");
        TAppDB::addBackupTarget(record);
    }
    // The targets window is reached through Show All on the start window and then the options
    // window.
    void ShowTargets() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(frmVMOptions, "BackupTargetsBtn");
        ASSERT_EQ(Visible(), frmVMBackupTargets);
    }
    // Most helpers read widgets of the live window by object name, so they must run after
    // ShowTargets.
    QListWidget* List() const { return Find<QListWidget>(frmVMBackupTargets, "TargetListBox"); }
    std::string Label(const char* sName) const {
        return Find<QLabel>(frmVMBackupTargets, sName)->text().toStdString();
    }
    std::string AddButton() const {
        return Find<QPushButton>(frmVMBackupTargets, "AddBtn")->text().toStdString();
    }
    QCheckBox* DefaultBox() const { return Find<QCheckBox>(frmVMBackupTargets, "DefaultTargetCb"); }
    // The row of the volume; -1 when it is not listed.
    int RowOf(const std::string& sMountPoint) const {
        for (int i = 0; i < List()->count(); ++i)
            if (List()->item(i)->data(Qt::UserRole).toString().toStdString() == sMountPoint)
                return i;
        return -1;
    }
    void Select(const std::string& sMountPoint) {
        const int row = RowOf(sMountPoint);
        ASSERT_GE(row, 0) << sMountPoint << " is not listed";
        // Sets the current row directly, without the press and release that ClickRow sends.
        List()->setCurrentRow(row);
    }
    // A click with the mouse on the volume's row, as a person picks it.
    void ClickRow(const std::string& sMountPoint) {
        const int row = RowOf(sMountPoint);
        ASSERT_GE(row, 0) << sMountPoint << " is not listed";
        ClickItem(List(), List()->model()->index(row, 0));
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> texts;
        for (int i = 0; i < List()->count(); ++i)
            texts.push_back(List()->item(i)->text().toStdString());
        return texts;
    }
    // Width of the usage bar's filled part, which scales with the used share of the volume.
    int FillWidth() const { return Find(frmVMBackupTargets, "oRectFill")->width(); }
    // The user ticks or unticks the box, then the focus moves on to the list.
    void ToggleDefaultBox(int iClicks = 1) {
        // The window is made active so that the clicks can give the box focus; as the later tests
        // show, the default target is only written when that focus is lost.
        QApplication::setActiveWindow(frmVMBackupTargets);
        for (int i = 0; i < iClicks; ++i)
            Click(frmVMBackupTargets, "DefaultTargetCb");
    }
    // A tab-focus move onto the list takes focus from the box, which is what commits a change of
    // the default.
    void MoveFocusAway() { List()->setFocus(Qt::TabFocusReason); }
};

// Covers listing and details only: no dialog is answered and nothing is added.
TEST_F(TargetsWindowTest, VolumesAndEjectedTargetsAreListedWithTheDetailsOfTheSelection) {
    StoreEjectedTarget();
    ShowTargets();
    // Mounted volumes keep the order of the mount table and come first; the stored target that is
    // not mounted comes last.
    EXPECT_EQ(Items(), (std::vector<std::string>{backup, stick, full, offsite + " (ejected)"}));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Label("SizeLbl"), "Capacity: 976 MB");
    EXPECT_EQ(Label("TotalSizeLbl"), "976 MB");
    EXPECT_EQ(Label("FreeLbl"), "Available: 244 MB");
    // Used is capacity minus available, 1000000 - 250000 = 750000 blocks, about 732 MB, and not
    // df's 700000 used column (683 MB).
    EXPECT_EQ(Label("UsedLbl"), "Used: 732 MB");
    EXPECT_EQ(Label("FileSystemLbl"), "File System: Linux, Writable");
    EXPECT_EQ(Label("NodeLbl"), "Node: /dev/sdb1");
    EXPECT_EQ(Label("TargetLbl"), cNotTarget);
    EXPECT_EQ(AddButton(), "Add Target");
    EXPECT_FALSE(DefaultBox()->isChecked());
    EXPECT_FALSE(Find(frmVMBackupTargets, "oTargetWarningText")->isVisible());
    // 1 - 488 / 1953 of the frame's 417 points.
    EXPECT_EQ(FillWidth(), 313);

    Select(stick);
    EXPECT_EQ(Label("FileSystemLbl"), "File System: FAT32, Read-Only");
    EXPECT_EQ(Label("NodeLbl"), "Node: /dev/sdc1");

    Select(offsite);
    // With no df line for the volume, every size is zero and the file system reads unmounted.
    EXPECT_EQ(Label("FileSystemLbl"), "File System: unmounted");
    EXPECT_EQ(Label("SizeLbl"), "Capacity:");
    EXPECT_EQ(Label("TotalSizeLbl"), "0 Bytes");
    EXPECT_EQ(Label("NodeLbl"), "Node: /dev/sde1");
    EXPECT_EQ(FillWidth(), 0);
    EXPECT_EQ(Label("TargetLbl"), cIsTarget);
    EXPECT_EQ(AddButton(), "Remove Target");
    // The first target stored became the default.
    EXPECT_TRUE(DefaultBox()->isChecked());
}

// Adding creates the archive folder on the disk and stores the mount record with its node and
// file-system type; the first target becomes the default without any dialog.
TEST_F(TargetsWindowTest, AddAndRemoveMarkTheDiskAndTheFirstTargetBecomesTheDefault) {
    ShowTargets();
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_TRUE(fs::is_directory(backup + "/Tolvane/Archive"));
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{backup});
    const TMountRecord stored = TAppDB::MountRecordForMountPoint(backup);
    EXPECT_EQ(stored.NodeName, "/dev/sdb1");
    EXPECT_EQ(stored.fileSystem, TFileSystemType::fsLinux);
    EXPECT_EQ(TAppDB::readDefaultTarget(), backup);
    EXPECT_EQ(AddButton(), "Remove Target");
    EXPECT_EQ(Label("TargetLbl"), cIsTarget);
    EXPECT_TRUE(DefaultBox()->isChecked());
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});

    // A second target leaves the default as it is.
    Select(stick);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(TAppDB::readBackupTargets(), (TTarget{backup, stick}));
    EXPECT_EQ(TAppDB::readDefaultTarget(), backup);
    EXPECT_FALSE(DefaultBox()->isChecked());

    // Removal asks for confirmation with No as the default answer; answering No leaves both
    // targets stored.
    Select(backup);
    dialogs.Answer(TDialogAnswer::daNo);
    Click(frmVMBackupTargets, "AddBtn");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(
        dialogs.Shown()[0].request.sText,
        "Are you sure you want to remove the disk as a target for backups?\nYou will not be able to select "
        "the disk as a target for new backups that you schedule.\nExisting backups that use this disk will "
        "have to be reconfigured to use another target.");
    EXPECT_EQ(dialogs.Shown()[0].request.defaultAnswer, TDialogAnswer::daNo);
    EXPECT_EQ(TAppDB::readBackupTargets(), (TTarget{backup, stick}));

    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{stick});
    // Removing the disk that was the default leaves no default at all; the default does not move
    // to the remaining target.
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");
    EXPECT_EQ(AddButton(), "Add Target");
    EXPECT_EQ(Label("TargetLbl"), cNotTarget);
    EXPECT_FALSE(DefaultBox()->isChecked());
    // The disk keeps its archive folder; the list is not rebuilt.
    EXPECT_TRUE(fs::is_directory(backup + "/Tolvane/Archive"));
    // Still three rows: a removed target that stays mounted gets no extra row and is not marked
    // ejected.
    EXPECT_EQ(List()->count(), 3);
}

// A click makes its row current before it selects it: the details, Add or Remove and the default box all
// follow the row the user clicked, never the one selected before.
TEST_F(TargetsWindowTest, EveryActionTakesTheRowClickedWithTheMouse) {
    // Storing the first target makes backup the default, which the box steps below then change.
    ShowTargets();
    Click(frmVMBackupTargets, "AddBtn");
    ASSERT_EQ(TAppDB::readDefaultTarget(), backup);

    // The click moves the details, the button text and the box to stick, even though backup was
    // selected before.
    ClickRow(stick);
    EXPECT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(Label("NodeLbl"), "Node: /dev/sdc1");
    EXPECT_EQ(Label("TargetLbl"), cNotTarget);
    EXPECT_EQ(AddButton(), "Add Target");
    EXPECT_FALSE(DefaultBox()->isChecked());
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
    EXPECT_EQ(TAppDB::readBackupTargets(), (TTarget{backup, stick}));
    EXPECT_EQ(AddButton(), "Remove Target");

    // Ticked on the clicked disk; the click on the next row takes the focus from the box.
    ToggleDefaultBox();
    // The click on backup takes focus from the ticked box, so stick becomes the default before the
    // selection moves, and the box then shows backup's unticked state.
    ClickRow(backup);
    EXPECT_EQ(TAppDB::readDefaultTarget(), stick);
    EXPECT_EQ(Label("NodeLbl"), "Node: /dev/sdb1");
    EXPECT_FALSE(DefaultBox()->isChecked());

    // Removing a target that is not the default leaves the default as it is.
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{stick});
    EXPECT_EQ(TAppDB::readDefaultTarget(), stick);

    ClickRow(full);
    Click(frmVMBackupTargets, "AddBtn");
    // rfind at position 0 only checks that the last dialog text starts with the folder-creation
    // failure.
    EXPECT_EQ(dialogs.Texts().back().rfind("Not able to create the backup folder " + full, 0), 0u);
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{stick});
}

// backup is added first and becomes the default; stick is added second and does not.
TEST_F(TargetsWindowTest, DefaultTargetChangesWhenTheFocusLeavesTheBox) {
    ShowTargets();
    Click(frmVMBackupTargets, "AddBtn");
    Select(stick);
    Click(frmVMBackupTargets, "AddBtn");
    ASSERT_EQ(TAppDB::readDefaultTarget(), backup);

    ToggleDefaultBox();
    EXPECT_TRUE(DefaultBox()->isChecked());
    EXPECT_EQ(TAppDB::readDefaultTarget(), backup) << "nothing changes before the focus leaves the box";
    MoveFocusAway();
    EXPECT_EQ(TAppDB::readDefaultTarget(), stick);

    // Ticked and unticked on a volume that is not the default: the default is cleared all the same.
    Select(backup);
    ToggleDefaultBox(2);
    MoveFocusAway();
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");

    // A volume that is no target cannot be the default; the box stays ticked.
    Select(full);
    // Ticking the box on a volume that is not a target raises a message on focus loss, stores
    // nothing and does not untick the box.
    ToggleDefaultBox();
    MoveFocusAway();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                   "Selected volume is not marked as target yet, cannot set as default."});
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");
    EXPECT_TRUE(DefaultBox()->isChecked());

    // The focus coming and going without a click changes nothing.
    Select(stick);
    // The default is written straight to the database, so the box is not ticked for stick and any
    // write on focus loss would show up here.
    TAppDB::setDefaultTarget(backup);
    DefaultBox()->setFocus(Qt::TabFocusReason);
    MoveFocusAway();
    EXPECT_EQ(TAppDB::readDefaultTarget(), backup);
    EXPECT_EQ(dialogs.Texts().size(), 1u);
}

// SetUp put a file where the archive folder must go, so creating the folder fails.
TEST_F(TargetsWindowTest, ADiskThatCannotTakeTheArchiveFolderIsNotAdded) {
    ShowTargets();
    Select(full);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(
        dialogs.Texts(),
        std::vector<std::string>{"Not able to create the backup folder " + full +
                                 "/Tolvane/Archive/ where backups would be stored.\nUnable to mark this disk "
                                 "as a backup target.\nVerify user permissions and make sure the disk is "
                                 "writable."});
    // A failed folder creation stores no target and leaves the button as Add Target.
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{});
    EXPECT_EQ(AddButton(), "Add Target");
}

// The ejected target is removed through the row keyed by its mount point, with the confirmation
// answered Yes.
TEST_F(TargetsWindowTest, AnEjectedTargetIsRemovedByItsMountPointAndCannotBeAddedAgain) {
    StoreEjectedTarget();
    ShowTargets();
    Select(offsite);
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{});
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");
    EXPECT_EQ(AddButton(), "Add Target");
    // Its archive folder would land on the start-up disk where the volume is not mounted.
    EXPECT_FALSE(Find(frmVMBackupTargets, "AddBtn")->isEnabled());
    EXPECT_FALSE(fs::exists(offsite));
}

// An archive folder already on the disk makes Add ask whether to import, with Yes as the default;
// Cancel stores nothing.
TEST_F(TargetsWindowTest, AnArchiveFolderOnTheDiskOffersTheImport) {
    fs::create_directories(backup + "/Tolvane/Archive");
    ShowTargets();
    dialogs.Answer(TDialogAnswer::daCancel);
    Click(frmVMBackupTargets, "AddBtn");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].request.sText,
              "The selected device already has been used as a backup folder by "
              "Tolvane.\nDo you want to import any of the previously made backups?");
    EXPECT_EQ(dialogs.Shown()[0].request.kind, TDialogKind::dkYesNoCancel);
    EXPECT_EQ(dialogs.Shown()[0].request.defaultAnswer, TDialogAnswer::daYes);
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{});

    // No still adds the target, and a note follows that the old backups stay on the disk.
    dialogs.Answer(TDialogAnswer::daNo);
    Click(frmVMBackupTargets, "AddBtn");
    EXPECT_EQ(dialogs.Texts().back(), "Device added as Target. Note that the old backups are not removed.");
    EXPECT_EQ(TAppDB::readBackupTargets(), TTarget{backup});

    Select(stick);
    fs::create_directories(stick + "/Tolvane/Archive");
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupTargets, "AddBtn");
    // Yes imports and reports the count; the stick's archive folder is new and empty, so it finds
    // 0 backups.
    EXPECT_EQ(dialogs.Texts().back(), "A total of 0 backups has been discovered.");
    EXPECT_EQ(TAppDB::readBackupTargets(), (TTarget{backup, stick}));
}

TEST_F(TargetsWindowTest, WithoutAnyVolumeTheWindowWarns) {
    // The tools are installed again before the window opens, so the list is built from a mount
    // table that has only the start-up disk.
    InstallFakeVolumeTools(sandbox.Base() + "/tools", "/dev/sda1 on / type ext4 (rw,relatime)\n",
                           FakeDfOutput({{"/dev/sda1", 479151816, 123456789, 331234567, "/"}}));
    ShowTargets();
    // With no volume listed, Add and the default box are disabled and the warning is shown.
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(Find(frmVMBackupTargets, "AddBtn")->isEnabled());
    EXPECT_FALSE(DefaultBox()->isEnabled());
    EXPECT_TRUE(Find(frmVMBackupTargets, "oTargetWarningText")->isVisible());
    EXPECT_EQ(Label("oTargetWarningLbl"),
              "No external media was found. For selecting a backup target you will have to add a disk.");
}

TEST_F(TargetsWindowTest, HelpOpensItsPageAndCancelGoesBack) {
    ShowTargets();
    Click(frmVMBackupTargets, "HelpBtn");
    // Help does not browse; the page it asks to open is recorded in opened.
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://www.tolvane.com/documentation/configuring-tolvane-set-a-backup-target/"});
    Click(frmVMBackupTargets, "CancelBtn");
    // Cancel goes back to the options window.
    EXPECT_EQ(Visible(), static_cast<TLongLivedWindow*>(frmVMOptions));
}

} // namespace
