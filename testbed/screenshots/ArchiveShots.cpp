// The archive window while a job runs on its newest archive, and the dialogs it opens.
#include "testbed/screenshots/Shots.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/archive/ArchiveCommentsfrm.h"
#include "desktop/archive/ArchiveContextMenufrm.h"
#include "desktop/archive/ArchiveDetailsfrm.h"
#include "desktop/archive/RestoreRunningfrm.h"
#include "desktop/archive/VMBackupArchivefrm.h"

namespace {

// The highest ID is taken as the newest archive; the result is 0 only when the query yields no
// row.
int NewestArchiveID() {
    TSqlStatement q(TAppDB::Connection(), "SELECT MAX(\"ID\") FROM \"BackupArchive\"");
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

// The dialog is shown without a modal loop, so control returns at once and the picture can be
// grabbed.
QWidget* ShowDialog(QWidget* dialog) {
    dialog->move(40, 40);
    dialog->show();
    return dialog;
}

// This is the done step for dialogs that each shot creates with new.
void DeleteDialog(QWidget* dialog) {
    delete dialog;
}

// Fakes a restore running on the newest archive. The current job is set to it, the start is put 97
// seconds in the past, and 62 percent progress with a file in work is stored before the window
// shows.
QWidget* ShowArchiveWithRunningRestore() {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(NewestArchiveID());
    TAppDB::updateCurrentJob(true, archive.ID, TAppDB::VMRecordforID(archive.VMID).Vmx, jtRestore);
    TSqlStatement(TAppDB::Connection(), "UPDATE \"System\" SET \"currentJobStartTime\" = ?1")
        .Bind(1, DateTimeToISOZ(IncMilliSeconds(Now(), -97'000)))
        .Execute();
    // Dividing first keeps whole hundreds: a TotalSize of 1,000,050 gives 10,000 * 62 = 620,000.
    TSqlStatement(TAppDB::Connection(), "UPDATE \"BackupArchive\" SET \"ProcessedSize\" = ?2, \"Info\" = '', "
                                        "\"ProcessingFile\" = 'Virtual Disk-s002.vmdk' WHERE \"ID\" = ?1")
        .Bind(1, archive.ID)
        .Bind(2, std::to_string(archive.TotalSize / 100 * 62))
        .Execute();
    frmVMBackupArchive->move(0, 0);
    frmVMBackupArchive->ShowWindow();
    frmVMBackupArchive->ProgressUpdate();
    frmVMBackupArchive->ProgressUpdate();
    return frmVMBackupArchive;
}

// Clears the current job set by ShowArchiveWithRunningRestore, so later shots see none. The shared
// window is only hidden, not deleted.
void EndRunningRestore(QWidget* window) {
    window->hide();
    TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
}

// Each name fixes both the shot's place in the sorted run and its PNG file name.
const TRegisterShot cShots[] = {
    TRegisterShot({"10-BackupArchiveRunning", ShowArchiveWithRunningRestore, EndRunningRestore}),
    TRegisterShot({"11-ArchiveContextMenu", [] { return ShowDialog(new TfrmVMBackupArchiveContextMenu()); },
                   DeleteDialog}),
    TRegisterShot({"12-RestoreRunning",
                   [] {
                       auto* dialog = new TfrmRestoreRunning();
                       // The two RestoreRunning shots differ only in the flag given to supported.
                       dialog->supported(true);
                       return ShowDialog(dialog);
                   },
                   DeleteDialog}),
    TRegisterShot({"13-RestoreRunningFirstRelease",
                   [] {
                       auto* dialog = new TfrmRestoreRunning();
                       dialog->supported(false);
                       return ShowDialog(dialog);
                   },
                   DeleteDialog}),
    TRegisterShot({"14-ArchiveDetails",
                   [] {
                       auto* dialog = new TfrmVMBackupArchiveDetails();
                       // This is the same newest archive that the running-restore shot used.
                       dialog->displayForArchive(NewestArchiveID());
                       return ShowDialog(dialog);
                   },
                   DeleteDialog}),
    TRegisterShot({"15-ArchiveNotes",
                   [] {
                       auto* dialog = new TfrmVMBackupArchiveComments();
                       dialog->loadForArchive(NewestArchiveID());
                       return ShowDialog(dialog);
                   },
                   DeleteDialog}),
};

} // namespace
