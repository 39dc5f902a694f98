/*
 * Drives the machine-selection window, opened through the jobs window as a user would, against a
 * sandbox holding a user and a shared inventory of sample machines. It checks which rows are
 * listed, which row stays selected between showings, the labels, picture and notes of the selected
 * machine, the dialogs raised, and what Add, Cancel, Back and Help do. SetUp writes every machine
 * and both inventories before Start, so each test begins with the same five-row list. Several
 * tests then delete or rewrite a machine's files after the list is built, to see how the window
 * treats a machine that changed under it.
 */
#include "tests/desktop/support/WindowTest.h"

#include "testbed/SampleMachine.h"

#include "db/AppDBVirtualMachines.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/selection/VMSelectionListfrm.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/Pictures.h"
#include "jobs/VMBackupJobsReader.h"
#include "util/Formatting.h"
#include "vmware/vmxReader.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Dialog text expected for the shared inventory's entry in the "suspended" state; the tests expect
// it once each time the selection window is shown, not once per program run.
const char* const cUnknownState =
    "unknown vmlist type: suspended\nPlease tell the developer about this screen.";

// Rewrites the .vmx line of key: replaced by sLine, or dropped when sLine is empty.
void RewriteVmxLine(const std::string& sVmx, const std::string& sKey, const std::string& sLine) {
    std::ifstream in(sVmx);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        // A line matches only when the key is followed by a space or "=", so a longer key that
        // merely starts with sKey is kept; every matching line is replaced, so a key present twice
        // gets sLine twice.
        if (line.rfind(sKey + " ", 0) == 0 || line.rfind(sKey + "=", 0) == 0) {
            if (!sLine.empty())
                out << sLine << "\n";
            continue;
        }
        out << line << "\n";
    }
    // The reading stream is closed before the same path is truncated and rewritten whole from the
    // buffer; if the file could not be read, the loop wrote nothing and the file ends up empty.
    in.close();
    std::ofstream(sVmx, std::ios::trunc) << out.str();
}

// Row texts in row order, so a whole list can be compared in one expectation.
std::vector<std::string> ItemTexts(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

// Machines of both inventories: usable ones, one without a name, one whose .vmx is gone, one on another
// volume, an encrypted one and an entry in an unknown state.
class SelectionWindowTest : public WindowTest {
protected:
    // Paths of the .vmx files written in SetUp, as TSampleMachine::Write returns them; tests
    // compare them with row data and job file names.
    std::string office, web, vault, build;

    void SetUp() override {
        // Prepare runs before the machines are written and Start only after both inventories
        // exist, so the first list the window builds already holds them.
        Prepare();
        TSampleMachine officeVm = StandardSampleMachine("Office Desktop");
        office = officeVm.Write(sandbox.Home() + "/Virtual Machines");
        TSampleMachine webVm = StandardSampleMachine("Web Server");
        webVm.guestOS = "debian9-64";
        webVm.memSize = 4096;
        // The notes field is expected to show these sequences as a line break, without the
        // trailing one: "Public web site.\nKeep two copies.".
        webVm.annotation = "Public web site.|0AKeep two copies.|0A";
        web = webVm.Write(sandbox.Home() + "/VMs");
        // With numvcpus dropped from the .vmx, the labels test still expects "CPU: 1".
        RewriteVmxLine(web, "numvcpus", "");
        TSampleMachine vaultVm = StandardSampleMachine("Vault");
        // An encrypted machine is expected to show "Guest OS: encrypted", "Memory: 0 MB" and the
        // generic picture.
        vaultVm.encrypted = true;
        // Written outside the home folder, so its location label shows the full path rather than a
        // "~" form.
        vault = vaultVm.Write(sandbox.Base() + "/Volumes/External");
        TSampleMachine buildVm = StandardSampleMachine("Build Server");
        buildVm.guestOS = "ubuntu-64";
        build = buildVm.Write(sandbox.Base() + "/Shared VMs");

        TSampleInventoryEntry nameless = InventoryEntryFor(webVm, web, 2);
        nameless.displayName = "";
        TSampleInventoryEntry gone = InventoryEntryFor(webVm, sandbox.Home() + "/VMs/Gone.vmx", 3);
        gone.displayName = "Gone";
        // Of these five entries only Office Desktop, Web Server and Vault are expected in the
        // list, in this order: the nameless entry and the one whose .vmx was never written are
        // left out.
        WriteUserInventory(sandbox.Home(),
                           {InventoryEntryFor(officeVm, office, 1), nameless, gone,
                            InventoryEntryFor(webVm, web, 4), InventoryEntryFor(vaultVm, vault, 5)});
        // A second entry for the same Office Desktop .vmx; in the unknown state it is still
        // listed, as the last row, and raises cUnknownState.
        TSampleInventoryEntry suspended = InventoryEntryFor(officeVm, office, 2);
        suspended.state = "suspended";
        WriteSharedInventory(sandbox.SystemRoot(), {InventoryEntryFor(buildVm, build, 1), suspended});
        Start();
        // Drops the dialogs raised during start-up, so each test counts only the ones it causes.
        dialogs.Clear();
    }

    TLongLivedWindow* Selection() const { return frmVMSelectionList; }
    QListWidget* List() const { return Find<QListWidget>(Selection(), "VMListBox"); }
    // Text of a QLabel found in the selection window by object name.
    std::string Label(const char* sName) const {
        return Find<QLabel>(Selection(), sName)->text().toStdString();
    }

    // The jobs window, reached as a user does, opens the selection window with its "+".
    void OpenFromJobs() {
        // The route through the main window and the options window is taken only when the jobs
        // window is not already showing, which is where Cancel and Add return to.
        if (!frmVMBackupJobs->isVisible()) {
            Click(frmVMBackupStart, "ShowAllBtn");
            Click(WindowForType(C_frmVMOptions), "BackupJobsBtn");
        }
        ASSERT_EQ(Visible(), frmVMBackupJobs);
        Click(frmVMBackupJobs, "AddJobButton");
        ASSERT_EQ(Visible(), Selection());
    }
    void Select(const std::string& sName) {
        const QList<QListWidgetItem*> found =
            List()->findItems(QString::fromStdString(sName), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << sName;
        // Takes the first exact match, so with "Office Desktop" listed twice the row chosen is
        // whichever copy findItems returns first.
        List()->setCurrentItem(found.front());
    }
    bool ShowsPicture(const char* sFile) const {
        const QPixmap shown = Find<QLabel>(Selection(), "VMTypeImage")->pixmap();
        // Compares pixel images, not pixmap handles; a null pixmap never matches any file.
        return !shown.isNull() && shown.toImage() == LoadPicture(sFile).toImage();
    }
};

TEST_F(SelectionWindowTest, ListsTheUsableMachinesOfBothInventoriesAndKeepsTheSelectedRow) {
    OpenFromJobs();
    EXPECT_EQ(ItemTexts(List()), (std::vector<std::string>{"Office Desktop", "Web Server", "Vault",
                                                           "Build Server", "Office Desktop"}));
    // Row 4 is the shared inventory's suspended entry, whose data is the same .vmx path as row 0.
    EXPECT_EQ(List()->item(4)->data(Qt::UserRole).toString().toStdString(), office);
    EXPECT_EQ(List()->currentRow(), 0);
    // The entry in an unknown state is reported once while the list is built, and listed all the same.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{cUnknownState});

    // A row chosen before Cancel is expected to be selected again when the window is next shown.
    List()->setCurrentRow(3);
    Click(Selection(), "CancelBtn");
    OpenFromJobs();
    EXPECT_EQ(List()->currentRow(), 3);
    EXPECT_EQ(Label("MachineLbl"), "Machine: Build Server");
    // The second showing rebuilt the list and reported the unknown state again, making two
    // dialogs.
    EXPECT_EQ(dialogs.Texts().size(), 2u);

    // Fewer machines than the row kept: the first is selected.
    Click(Selection(), "CancelBtn");
    // Removing two .vmx files leaves three rows (both Office Desktop copies and Web Server); the
    // kept row 3 is then past the end, so row 0 is selected.
    fs::remove(build);
    fs::remove(vault);
    OpenFromJobs();
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Label("MachineLbl"), "Machine: Office Desktop");
}

TEST_F(SelectionWindowTest, LabelsPictureAndNotesOfTheSelectedMachine) {
    OpenFromJobs();
    Select("Web Server");
    EXPECT_EQ(Label("MachineLbl"), "Machine: Web Server");
    EXPECT_EQ(Label("OperatingSystemLbl"), "Guest OS: Debian 9 64-bit");
    EXPECT_EQ(Label("CPULbl"), "CPU: 1");
    EXPECT_EQ(Label("MemoryLbl"), "Memory: 4096 MB");
    // A path under the home folder is shown with "~" in place of it.
    EXPECT_EQ(Label("LocationLbl"), "Location: ~/VMs/Web Server.vmwarevm/Web Server.vmx");
    // Expected size is computed by the same size and formatting functions on the package of the
    // .vmx.
    EXPECT_EQ(Label("DisksizeLbl"), "Disk size: " + humanReadableFileSize(TvmxHardware::VMPackageSize(web)));
    EXPECT_EQ(Find<QPlainTextEdit>(Selection(), "notesMemo")->toPlainText().toStdString(),
              "Public web site.\nKeep two copies.");
    EXPECT_TRUE(ShowsPicture("distributions-debian.png"));
    EXPECT_EQ(NamedStyleOf(Find(Selection(), "LocationLbl")), "VMLookupTextStyle");

    Select("Vault");
    EXPECT_EQ(Label("MachineLbl"), "Machine: Vault");
    EXPECT_EQ(Label("OperatingSystemLbl"), "Guest OS: encrypted");
    EXPECT_EQ(Label("CPULbl"), "CPU: 1");
    EXPECT_EQ(Label("MemoryLbl"), "Memory: 0 MB");
    EXPECT_EQ(Label("LocationLbl"), "Location: " + vault);
    EXPECT_TRUE(Find<QPlainTextEdit>(Selection(), "notesMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(ShowsPicture("vmware.png"));

    // Removed since the list was built: the unreadable picture, bare labels and the location.
    fs::remove(office);
    Select("Office Desktop");
    EXPECT_EQ(Label("MachineLbl"), "Machine:");
    EXPECT_EQ(Label("OperatingSystemLbl"), "Guest OS:");
    EXPECT_EQ(Label("DisksizeLbl"), "Disk size:");
    // The location still comes from the row, so it is shown in full although the file is gone.
    EXPECT_EQ(Label("LocationLbl"),
              "Location: ~/Virtual Machines/Office Desktop.vmwarevm/Office Desktop.vmx");
    EXPECT_TRUE(ShowsPicture("emblem-unreadable.png"));
}

TEST_F(SelectionWindowTest, ADiskOfUnknownFormatIsReportedOnceEachTimeItsMachineIsSelected) {
    // A large disk file without a known header.
    std::ofstream(fs::path(web).parent_path() / "Virtual Disk.vmdk", std::ios::trunc)
        << std::string(300 * 1024, 'x');
    OpenFromJobs();
    dialogs.Clear();
    Select("Web Server");
    // Exactly one dialog per selection, naming the disk file, while the labels are still filled
    // in.
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_NE(dialogs.Texts()[0].find("Virtual Disk.vmdk is in an unknown format."), std::string::npos);
    EXPECT_EQ(Label("MachineLbl"), "Machine: Web Server");
    // Selecting another machine and coming back reads the disk again and reports it again.
    Select("Office Desktop");
    Select("Web Server");
    EXPECT_EQ(dialogs.Texts().size(), 2u);
}

TEST_F(SelectionWindowTest, AddTwiceListsTheMachineOnceAndRenamesItsRow) {
    OpenFromJobs();
    Select("Web Server");
    Click(Selection(), "AddBtn");
    EXPECT_EQ(Visible(), frmVMBackupJobs);
    EXPECT_EQ(frmVMBackupJobs->GetSelectedVmx(), web);
    const int vmid = TAppDB::VMIDforVirtualMachineVmx(web);
    ASSERT_GT(vmid, 0);
    EXPECT_EQ(TAppDB::VMRecordforID(vmid).Name, "Web Server");

    // The machine's display name changes on disk; a second Add must update the existing row rather
    // than add a job or a VMID.
    RewriteVmxLine(web, "displayName", "displayName = \"Web Server (new)\"");
    OpenFromJobs();
    Select("Web Server");
    Click(Selection(), "AddBtn");
    const TVMBackupJobList jobs = TVMBackupJobsReader::ReadJobs();
    ASSERT_EQ(jobs.Job.size(), 1u);
    EXPECT_EQ(jobs.Job[0].fileName, web);
    EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx(web), vmid);
    EXPECT_EQ(TAppDB::VMRecordforID(vmid).Name, "Web Server (new)");
    // One unknown-state dialog for each of the two showings, and none from either Add.
    EXPECT_EQ(dialogs.Texts().size(), 2u); // the unknown state, once per showing
}

TEST_F(SelectionWindowTest, AddOnAnUnreadableMachineSaysSoKeepsTheJobAndWritesNoRow) {
    OpenFromJobs();
    Select("Web Server");
    // The .vmx disappears after it was selected, so Add reaches a machine it cannot open.
    fs::remove(web);
    dialogs.Clear();
    Click(Selection(), "AddBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Unable to open the selected VM."});
    const TVMBackupJobList jobs = TVMBackupJobsReader::ReadJobs();
    ASSERT_EQ(jobs.Job.size(), 1u);
    EXPECT_EQ(jobs.Job[0].fileName, web);
    // -1 means no database row exists for that .vmx, although the job was written.
    EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx(web), -1);
    EXPECT_EQ(Visible(), frmVMBackupJobs);
}

TEST_F(SelectionWindowTest, CancelAndBackReturnToTheJobsWindowAndHelpOpensItsPage) {
    OpenFromJobs();
    Click(Selection(), "HelpBtn");
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://www.tolvane.com/documentation/add-a-virtual-machine-to-backup/"});

    // Cancel is expected to place the jobs window where the selection window was moved to.
    Selection()->move(120, 90);
    Click(Selection(), "CancelBtn");
    EXPECT_EQ(Visible(), frmVMBackupJobs);
    EXPECT_EQ(frmVMBackupJobs->pos(), QPoint(120, 90));
    // The last focus-history step runs from the selection window to the jobs window.
    EXPECT_EQ(FocusTree.back().old, C_frmVMSelectionList);
    EXPECT_EQ(FocusTree.back().new_, C_frmVMBackupJobs);
    // Cancel writes no job.
    EXPECT_TRUE(TVMBackupJobsReader::ReadJobs().Job.empty());

    OpenFromJobs();
    Click(Selection(), "BackImg");
    EXPECT_EQ(Visible(), frmVMBackupJobs);
}

TEST_F(SelectionWindowTest, ReachedThroughTheHistoryOutsideLookupModeCancelStillLeavesAWindowInSight) {
    OpenFromJobs();
    // The trailing comments are the test's own notation for the history steps each click adds.
    Click(Selection(), "ShowAllBtn");                     // 1 > 9
    Click(WindowForType(C_frmVMOptions), "BackupLogBtn"); // 9 > 6
    Click(WindowForType(C_frmVMBackupLog), "BackImg");    // Options
    Click(WindowForType(C_frmVMOptions), "BackImg");      // the selection window, from the jobs window
    ASSERT_EQ(Visible(), Selection());
    Click(Selection(), "ShowAllBtn");                // 1 > 9, appended after 9 > 6
    Click(WindowForType(C_frmVMOptions), "BackImg"); // the selection window again
    ASSERT_EQ(Visible(), Selection());
    // The check only means something when the last focus entry is not the jobs window, so Cancel
    // cannot simply step back to it; it must still show the jobs window.
    ASSERT_NE(lastFocus(), C_frmVMBackupJobs);

    Click(Selection(), "CancelBtn");
    EXPECT_EQ(Visible(), frmVMBackupJobs);
}

TEST_F(SelectionWindowTest, WithoutUsableMachinesTheLabelsAreBareAndAddDoesNothing) {
    OpenFromJobs();
    Click(Selection(), "CancelBtn");
    // Both inventories are emptied between showings, so the next showing builds an empty list.
    WriteUserInventory(sandbox.Home(), {});
    WriteSharedInventory(sandbox.SystemRoot(), {});
    OpenFromJobs();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Label("MachineLbl"), "Machine:");
    EXPECT_EQ(Label("LocationLbl"), "Location:");
    EXPECT_TRUE(Find<QPlainTextEdit>(Selection(), "notesMemo")->toPlainText().isEmpty());
    // Add with no row selected leaves the window open and creates no jobs file.
    Click(Selection(), "AddBtn");
    EXPECT_EQ(Visible(), Selection());
    EXPECT_FALSE(fs::exists(TVMBackupJobsReader::JobsFilePath()));
}

} // namespace
