// The desktop of the built-in demo (scripts/demo) as a person at a display finds it: the demo's
// installation, the desktop's start with the demo's stand-in volume tools in place, and the worker running
// beside it as its service would. The demo's disk is the backup target and the default target, and
// "Backup Now" queues a backup that the worker carries out while the archive window shows it.
#include "testbed/DemoInstallation.h"
#include "testbed/FakeVolumeTools.h"
#include "testbed/WorkerService.h"
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/VMBackupArchivefrm.h"
#include "desktop/jobs/VMBackupJobsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/targets/VMBackupTargetsfrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class DemoDesktopThroughWindowsTest : public WindowTest {
protected:
    TDemoInstallation demo;

    void SetUp() override {
        startOptions.bRegisterMachine = false;
        Prepare();
        demo = BuildDemoInstallation(sandbox);
        Start();
        // What the demo's desktop program does once the start has found the system's tools.
        UseFakeVolumeTools(demo.sVolumeTools);
    }

    // The newest archive of a machine; an empty record while it has none.
    static TBackupArchiveRecord NewestArchive(const std::string& sVmx) {
        TSqlStatement q(TAppDB::Connection(),
                        "SELECT MAX(\"ID\") FROM \"BackupArchive\" WHERE \"VMID\" = ?1");
        q.Bind(1, TAppDB::VMIDforVirtualMachineVmx(sVmx));
        if (!q.Step() || q.IsNull(0))
            return {};
        return TAppDB::BARecordforArchiveID(static_cast<int>(q.Int(0)));
    }

    // Lets the windows run (the archive window polls the worker's progress) until the machine's newest
    // archive reports an outcome, or the time is up.
    static TBackupArchiveRecord WaitForTheOutcome(const std::string& sVmx) {
        TBackupArchiveRecord archive;
        // The caller looks at the archive's status either way.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                archive = NewestArchive(sVmx);
                return archive.Status == bsSuccess || archive.Status == bsFailed;
            },
            3 * 60 * 1000));
        return archive;
    }
};

TEST_F(DemoDesktopThroughWindowsTest, TheDiskIsTheDefaultTargetAndBackupNowIsCarriedOutByTheWorker) {
    TWorkerService service(sandbox);

    Click(frmVMBackupStart, "ShowAllBtn");
    Click(frmVMOptions, "BackupTargetsBtn");
    ASSERT_EQ(Visible(), frmVMBackupTargets);
    const auto* volumes = Find<QListWidget>(frmVMBackupTargets, "TargetListBox");
    ASSERT_EQ(volumes->count(), 1);
    EXPECT_EQ(volumes->item(0)->text().toStdString(), demo.sVolume) << "mounted, not ejected";
    EXPECT_EQ(volumes->currentRow(), 0);
    EXPECT_EQ(Find<QLabel>(frmVMBackupTargets, "NodeLbl")->text(), "Node: /dev/sdb1");
    EXPECT_EQ(Find<QLabel>(frmVMBackupTargets, "TargetLbl")->text(), "Selection is marked as backup target");
    EXPECT_EQ(Find<QPushButton>(frmVMBackupTargets, "AddBtn")->text(), "Remove Target");
    EXPECT_TRUE(Find<QCheckBox>(frmVMBackupTargets, "DefaultTargetCb")->isChecked());

    Click(frmVMBackupTargets, "ShowAllBtn");
    Click(frmVMOptions, "BackupJobsBtn");
    ASSERT_EQ(Visible(), frmVMBackupJobs);
    auto* jobs = Find<QListWidget>(frmVMBackupJobs, "JobListBox");
    ASSERT_EQ(jobs->count(), 2);
    QTest::mouseClick(jobs->viewport(), Qt::LeftButton, {}, jobs->visualItemRect(jobs->item(0)).center());
    ASSERT_EQ(frmVMBackupJobs->GetSelectedVmx(), demo.sOfficeVmx);
    dialogs.Answer(TDialogAnswer::daYes);
    Click(frmVMBackupJobs, "BackupNowButton");
    ASSERT_EQ(Visible(), frmVMBackupArchive);

    const TBackupArchiveRecord archive = WaitForTheOutcome(demo.sOfficeVmx);
    EXPECT_EQ(archive.Status, bsSuccess) << archive.Info;
    EXPECT_EQ(archive.Volume, demo.sVolume);
    EXPECT_FALSE(TAppDB::BackupArchiveDetailsList(archive.ID).empty());
    EXPECT_EQ(service.Launches(), 1);
    EXPECT_TRUE(service.Running());
    // As the demo stops it when the desktop closes.
    service.Stop();
    EXPECT_FALSE(service.Running());
}

} // namespace
