#include "testbed/FakeVmware.h"
#include "testbed/Md5sumTool.h"
#include "testbed/SampleMachine.h"
#include "tests/desktop/support/ModalScript.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/ArchiveContextMenufrm.h"
#include "desktop/archive/VMBackupArchivefrm.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/selection/VMSelectionListfrm.h"
#include "desktop/targets/VMBackupTargetsfrm.h"
#include "desktop/targets/VolumeList.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// What the archive window showed while the worker ran.
struct TSeen {
    bool bJobActive = false;
    bool bCopying = false;
    int iHighestBar = 0;
};

// A user backs up a machine and restores it through the windows, with the real worker program carrying
// out what the windows queue on the sandbox's database and the fake VMware Fusion.
class BackupRestoreThroughWindowsTest : public WindowTest {
protected:
    TSampleMachine machine = LargerMachine();
    std::string vmx;
    std::string volume;
    std::string restoreFolder;
    mutable int m_launches = 0;

    static TSampleMachine LargerMachine() {
        TSampleMachine vm = StandardSampleMachine("Office Desktop");
        vm.disks = {TSampleDisk{"scsi0:0", "Virtual Disk.vmdk", sdkSplitSparse, 3, 4 * 1024 * 1024}};
        return vm;
    }

    void SetUp() override {
        Prepare();
        vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
        WriteUserInventory(sandbox.Home(), {InventoryEntryFor(machine, vmx, 1)});
        Start();
        volume = sandbox.Base() + "/Volumes/Backup";
        MountEmptyDisk(volume);
        restoreFolder = sandbox.Home() + "/Restored";
        fs::create_directories(restoreFolder);
    }

    QTableView* Grid() const { return Find<QTableView>(frmVMBackupArchive, "ArchiveGrid"); }
    std::string Cell(int row, int column) const {
        return Grid()->model()->index(row, column).data().toString().toStdString();
    }

    // The worker on the sandbox's database: a launch of three short cycles, one job each.
    static TWorkerKnobs WorkerKnobs() { return ShortLaunch(3); }

    // Runs the worker program while the archive window polls as fast as it can; then one tick more. A
    // backup's worker holds the copy of the disk's last extent until the window has shown the job copying
    // with its bar moving, however fast the machine copies, and until whileHeld, run after every poll,
    // gives true. Without whileHeld (a restore, whose reads of the archive would be held as well) nothing
    // is held.
    TSeen RunWorkerWhileTheWindowPolls(const std::function<bool()>& whileHeld = [] { return true; }) const {
        const std::string release = sandbox.Base() + "/release-" + std::to_string(++m_launches);
        TWorkerKnobs knobs = WorkerKnobs();
        if (whileHeld) {
            knobs.sStallFile = "Virtual Disk-s003.vmdk";
            knobs.sStallRelease = release;
        }
        const TSpawnRequest request = TestWorkerRequest(sandbox, knobs);
        QProcess worker;
        worker.setProgram(QString::fromStdString(request.sProgram));
        QStringList arguments;
        for (const std::string& argument : request.args)
            arguments.push_back(QString::fromStdString(argument));
        worker.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : request.extraEnvironment)
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::MergedChannels);
        worker.start();
        EXPECT_TRUE(worker.waitForStarted());
        TSeen seen;
        const auto* detail = Find<QLineEdit>(frmVMBackupArchive, "ArchiveDetailEdit");
        const auto* bar = Find<QProgressBar>(frmVMBackupArchive, "JobProgressBar");
        for (int polls = 0; worker.state() != QProcess::NotRunning && polls < 6000; ++polls) {
            frmVMBackupArchive->ProgressUpdate();
            seen.bJobActive |= frmVMBackupArchive->RunID() > 0;
            seen.bCopying |= detail->text().startsWith(QStringLiteral("Copying file "));
            seen.iHighestBar = std::max(seen.iHighestBar, bar->value());
            if (whileHeld && seen.bJobActive && seen.bCopying && seen.iHighestBar > 0 &&
                !fs::exists(release) && whileHeld())
                WriteFileText(release, "");
            worker.waitForFinished(20);
        }
        worker.waitForFinished(10000);
        EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(worker.exitCode(), 0) << worker.readAll().toStdString();
        frmVMBackupArchive->ProgressUpdate();
        return seen;
    }

    // The user's first backup: the disk becomes a target in the targets window, the machine a job through the
    // jobs window's "+" and the selection window, then "Backup Now" and Yes.
    void BackupNowThroughTheWindows() {
        Click(frmVMBackupStart, "ShowAllBtn");
        Click(frmVMOptions, "BackupTargetsBtn");
        ASSERT_EQ(Visible(), frmVMBackupTargets);
        ClickRow(Find<QListWidget>(frmVMBackupTargets, "TargetListBox"), volume);
        Click(frmVMBackupTargets, "AddBtn");
        Click(frmVMBackupTargets, "ShowAllBtn");
        Click(frmVMOptions, "BackupJobsBtn");
        ASSERT_EQ(Visible(), frmVMBackupJobs);
        Click(frmVMBackupJobs, "AddJobButton");
        ASSERT_EQ(Visible(), frmVMSelectionList);
        ClickRow(Find<QListWidget>(frmVMSelectionList, "VMListBox"), machine.name);
        Click(frmVMSelectionList, "AddBtn");
        BackupNowInTheJobsWindow();
    }
    // "Backup Now" again from the archive window, through Options and the jobs window.
    void BackupNowAgain() {
        Click(frmVMBackupArchive, "ShowAllBtn");
        Click(frmVMOptions, "BackupJobsBtn");
        BackupNowInTheJobsWindow();
    }
    void BackupNowInTheJobsWindow() {
        ASSERT_EQ(Visible(), frmVMBackupJobs);
        ASSERT_EQ(frmVMBackupJobs->GetSelectedVmx(), vmx);
        dialogs.Answer(TDialogAnswer::daYes);
        Click(frmVMBackupJobs, "BackupNowButton");
        ASSERT_EQ(Visible(), frmVMBackupArchive);
    }
    static void ClickRow(QListWidget* list, const std::string& sText) {
        const QList<QListWidgetItem*> rows = list->findItems(QString::fromStdString(sText), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << sText;
        ClickItem(list, list->model()->index(list->row(rows.front()), 0));
        ASSERT_EQ(list->currentItem(), rows.front()) << sText;
    }

    // The archive the backup made, checked on disk against its rows and the machine's own files.
    TBackupArchiveRecord ExpectFinishedArchive(const TSeen& seen) const {
        EXPECT_TRUE(seen.bJobActive);
        EXPECT_TRUE(seen.bCopying);
        EXPECT_GT(seen.iHighestBar, 0);
        EXPECT_EQ(Find<QProgressBar>(frmVMBackupArchive, "JobProgressBar")->value(), 0);
        if (Grid()->model()->rowCount() != 1) {
            ADD_FAILURE() << "the grid lists " << Grid()->model()->rowCount() << " archives";
            return {};
        }
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(std::stoi(Cell(0, 6)));
        EXPECT_EQ(archive.Status, 1) << archive.Info;
        EXPECT_EQ(Cell(0, 1), machine.name);
        EXPECT_EQ(Cell(0, 2), VolumeDisplayName(volume));
        EXPECT_EQ(Cell(0, 3), "On Demand");
        EXPECT_EQ(Cell(0, 4), "Success");
        EXPECT_EQ(Cell(0, 5), DurationSecondsToString(archive.Duration));
        // Every copy has the digest its row records.
        std::vector<std::string> copies;
        for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
            copies.push_back(archive.TargetPath + ShortStoredName(row.FileName));
        const auto digests = Md5sum(copies);
        size_t i = 0;
        for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID)) {
            EXPECT_EQ(row.Hash, digests.count(copies[i]) ? digests.at(copies[i]) : "") << row.FileName;
            ++i;
        }
        EXPECT_EQ(i, TAppDB::BackupArchiveDetailsList(archive.ID).size());
        EXPECT_GT(i, 5u);
        return archive;
    }
    static std::string ShortStoredName(const std::string& sName) {
        return EndsWith(sName, ".vmx") ? sName.substr(0, sName.size() - 4) + ".tvx" : sName;
    }

    // Selects the archive, "Restore", Yes, the folder, and for a running backup the state to restore.
    void RestoreThroughTheArchiveWindow(TModalScript::TStep runningChoice) {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, {40, Grid()->rowViewportPosition(0) + 10});
        ASSERT_EQ(Find(frmVMBackupArchive, "oArchiveWarningText")->isVisible(), false);
        TModalScript script;
        script.Then(ModalSteps::ChooseFolder(restoreFolder));
        if (runningChoice)
            script.Then(std::move(runningChoice));
        dialogs.Answer(TDialogAnswer::daYes);
        Click(frmVMBackupArchive, "RestoreButton");
        EXPECT_EQ(script.StepsLeft(), 0u);
    }

    // The one bundle in the restore folder: every file but the configuration has the digest of its archived
    // copy (one of the same name), and the configuration names the restored machine.
    std::string ExpectRestoredBundle(const TBackupArchiveRecord& archive,
                                     const std::vector<std::string>& names) const {
        const std::vector<std::string> bundles = ListFolderNames(restoreFolder);
        if (bundles.size() != 1) {
            ADD_FAILURE() << "restored bundles: " << testing::PrintToString(bundles);
            return {};
        }
        const std::string bundle = restoreFolder + "/" + bundles.front();
        EXPECT_TRUE(StartsWith(bundles.front(), machine.name + " - backup ")) << bundles.front();
        EXPECT_EQ(ListFolderNames(bundle), names);
        std::map<std::string, std::set<std::string>> archived;
        for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
            archived[ExtractFileName(row.FileName)].insert(row.Hash);
        std::vector<std::string> restored;
        for (const std::string& name : names)
            restored.push_back(bundle + "/" + name);
        const auto digests = Md5sum(restored);
        for (const std::string& name : names) {
            if (name == machine.VmxName())
                continue;
            const std::string digest =
                digests.count(bundle + "/" + name) ? digests.at(bundle + "/" + name) : "";
            EXPECT_EQ(archived[name].count(digest), 1u) << name;
        }
        std::string text;
        EXPECT_TRUE(ReadWholeText(bundle + "/" + machine.VmxName(), text));
        EXPECT_NE(
            text.find("displayName = \"" +
                      bundles.front().substr(0, bundles.front().size() - std::string(".vmwarevm").size()) +
                      "\""),
            std::string::npos)
            << text;
        return text;
    }
    static bool ReadWholeText(const std::string& sPath, std::string& text) {
        std::ifstream in(sPath, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return static_cast<bool>(in) || in.eof();
    }
};

TEST_F(BackupRestoreThroughWindowsTest, ShutDownMachineIsBackedUpAndRestoredWithEveryDigestChecked) {
    const std::vector<std::string> sources = machine.FileNames();
    BackupNowThroughTheWindows();
    const TBackupArchiveRecord archive = ExpectFinishedArchive(RunWorkerWhileTheWindowPolls());
    ASSERT_GT(archive.ID, 0);
    // A machine that was shut down: the copies are the machine's own files.
    std::vector<std::string> paths;
    for (const std::string& name : sources)
        paths.push_back(ExtractFilePath(vmx) + name);
    const auto digests = Md5sum(paths);
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
        EXPECT_EQ(row.Hash, digests.at(ExtractFilePath(vmx) + row.FileName)) << row.FileName;

    RestoreThroughTheArchiveWindow(nullptr);
    RunWorkerWhileTheWindowPolls(nullptr);
    EXPECT_EQ(Cell(0, 4), "Restored");
    const std::string restoredVmx = ExpectRestoredBundle(archive, sources);
    EXPECT_EQ(restoredVmx.find("checkpoint.vmState"), std::string::npos);
}

TEST_F(BackupRestoreThroughWindowsTest, RunningMachineIsBackedUpAndRestoredIntoItsRunningState) {
    TFakeVmware(sandbox.FakeVmrunPath()).Start(vmx);
    BackupNowThroughTheWindows();
    const TBackupArchiveRecord archive = ExpectFinishedArchive(RunWorkerWhileTheWindowPolls());
    ASSERT_GT(archive.ID, 0);
    std::set<std::string> names;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
        names.insert(ExtractFileName(row.FileName));
    ASSERT_EQ(names.count(machine.name + "-Snapshot1.vmem"), 1u);

    RestoreThroughTheArchiveWindow([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("RunningRadio")), Qt::LeftButton);
        ModalSteps::ClickButton("ContinueBtn")(dialog);
    });
    RunWorkerWhileTheWindowPolls(nullptr);
    EXPECT_EQ(Cell(0, 4), "Restored");
    const std::string restoredVmx =
        ExpectRestoredBundle(archive, std::vector<std::string>(names.begin(), names.end()));
    EXPECT_NE(restoredVmx.find("checkpoint.vmState = \"" + machine.name + "-Snapshot1.vmsn\""),
              std::string::npos);
}

// A second backup of a machine whose first archive the window lists and selects when it opens: the new
// archive becomes the selected row as soon as the grid lists it, with its buttons, so that Delete pressed
// next acts on the archive just made.
TEST_F(BackupRestoreThroughWindowsTest, TheArchiveJustMadeIsTheSelectedRowOnceListed) {
    BackupNowThroughTheWindows();
    const TBackupArchiveRecord earlier = ExpectFinishedArchive(RunWorkerWhileTheWindowPolls());
    ASSERT_GT(earlier.ID, 0);
    BackupNowAgain();
    ASSERT_EQ(frmVMBackupArchive->SelectedArchiveID(), earlier.ID);

    int selectedWhenListed = 0;
    RunWorkerWhileTheWindowPolls([&] {
        if (Grid()->model()->rowCount() < 2)
            return false;
        if (selectedWhenListed == 0) {
            selectedWhenListed = frmVMBackupArchive->SelectedArchiveID();
            EXPECT_EQ(selectedWhenListed, std::stoi(Cell(0, 6)));
            EXPECT_TRUE(Find(frmVMBackupArchive, "RestoreButton")->isEnabled());
            EXPECT_TRUE(Find(frmVMBackupArchive, "DeleteButton")->isEnabled());
            // A backup in progress is no damaged archive.
            EXPECT_TRUE(Find(frmVMBackupArchive, "oArchiveWarningText")->isHidden());
        }
        return true;
    });
    ASSERT_EQ(Grid()->model()->rowCount(), 2);
    const int made = std::stoi(Cell(0, 6));
    EXPECT_NE(made, earlier.ID);
    EXPECT_EQ(Cell(0, 4), "Success");
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), made);

    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupArchive, "DeleteButton");
    const TWorkQueueRecord request = TAppDB::WorkQueueRecordForID(TAppDB::HasJobQueued(true));
    EXPECT_EQ(request.JobType, jtDelete);
    EXPECT_EQ(request.ArchiveID, made);
}

// The user clicks the earlier archive while the backup runs: that row stays theirs when the job's row
// changes and when the job ends.
TEST_F(BackupRestoreThroughWindowsTest, ARowTheUserClickedWhileTheBackupRunsStaysSelected) {
    BackupNowThroughTheWindows();
    const TBackupArchiveRecord earlier = ExpectFinishedArchive(RunWorkerWhileTheWindowPolls());
    ASSERT_GT(earlier.ID, 0);
    BackupNowAgain();

    bool bClicked = false;
    RunWorkerWhileTheWindowPolls([&] {
        if (bClicked)
            return true;
        if (Grid()->model()->rowCount() < 2 || frmVMBackupArchive->SelectedArchiveID() == earlier.ID)
            return false;
        // The new archive was selected for the user; they pick the earlier one with the mouse.
        EXPECT_EQ(std::stoi(Cell(1, 6)), earlier.ID);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(Grid()->model()->index(1, 1)).center());
        bClicked = true;
        return true;
    });
    EXPECT_TRUE(bClicked);
    ASSERT_EQ(Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 4), "Success");
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), earlier.ID);
    EXPECT_TRUE(Find(frmVMBackupArchive, "RestoreButton")->isEnabled());
}

// Jobs that begin and end between two looks of the archive window, as the worker carries out those of a
// small machine: the window shows what the database says at its next tick, whoever queued the job.
class ShortJobsThroughWindowsTest : public BackupRestoreThroughWindowsTest {
protected:
    ShortJobsThroughWindowsTest() { machine = StandardSampleMachine("Office Desktop"); }

    // The worker carries out what is queued while the window does not tick; then the window's next tick.
    void RunWorkerThenTick() const {
        const TChildResult worker = RunTestWorker(sandbox, WorkerKnobs(), {}, 300);
        ASSERT_EQ(worker.iExitCode, 0) << worker.sOutput;
        frmVMBackupArchive->ProgressTimerTick();
    }
    std::string Detail() const {
        return Find<QLineEdit>(frmVMBackupArchive, "ArchiveDetailEdit")->text().toStdString();
    }
    bool ButtonEnabled(const char* sName) const { return Find(frmVMBackupArchive, sName)->isEnabled(); }
};

TEST_F(ShortJobsThroughWindowsTest, EveryJobShowsAtTheNextTickWithItsOutcome) {
    const std::string ended = "Job for " + machine.name + " ended: ";
    BackupNowThroughTheWindows();
    ASSERT_EQ(Grid()->model()->rowCount(), 0);
    RunWorkerThenTick();
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    const int first = std::stoi(Cell(0, 6));
    EXPECT_EQ(Cell(0, 4), "Success");
    EXPECT_EQ(Detail(), ended + "Success - Finished");

    RestoreThroughTheArchiveWindow(nullptr);
    RunWorkerThenTick();
    EXPECT_EQ(Cell(0, 4), "Restored");
    EXPECT_EQ(Detail(), ended + "Success - Restored");

    {
        TModalScript script;
        script.Then(ModalSteps::ChooseMenuItem(TfrmVMBackupArchiveContextMenu::miCompress));
        dialogs.Answer(TDialogAnswer::daYes);
        QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, {40, Grid()->rowViewportPosition(0) + 10});
        EXPECT_EQ(script.StepsLeft(), 0u);
    }
    RunWorkerThenTick();
    EXPECT_EQ(Cell(0, 4), "Compressed");
    EXPECT_EQ(Detail(), ended + "Compressed");
    EXPECT_TRUE(Find(frmVMBackupArchive, "oArchiveWarningText")->isHidden());

    // A backup that the window did not queue.
    TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
    RunWorkerThenTick();
    ASSERT_EQ(Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 4), "Success");
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), first);

    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupArchive, "DeleteButton");
    RunWorkerThenTick();
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    EXPECT_NE(std::stoi(Cell(0, 6)), first);
    EXPECT_EQ(Detail(), ended + "Success - Deleted");
    EXPECT_EQ(frmVMBackupArchive->SelectedArchiveID(), -1);
    EXPECT_FALSE(ButtonEnabled("RestoreButton"));
    EXPECT_FALSE(ButtonEnabled("DeleteButton"));
}

} // namespace
