// The targets window over the pictures' fixed volumes: the default target selected, a disk that is no
// target yet, a target that is not mounted, and the window with every disk unplugged (the targets stay
// stored, none can be changed).
#include "testbed/screenshots/DemoVolumes.h"
#include "testbed/screenshots/Shots.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/targets/VMBackupTargetsfrm.h"

#include <QListWidget>

namespace {

TShot TargetsShot(const char* sName, bool bWithDisks, int iRow) {
    return {sName,
            [bWithDisks, iRow]() -> QWidget* {
                InstallDemoVolumes(bWithDisks);
                frmVMBackupTargets->move(0, 0);
                frmVMBackupTargets->ShowWindow();
                if (iRow > 0)
                    frmVMBackupTargets->findChild<QListWidget*>(QStringLiteral("TargetListBox"))
                        ->setCurrentRow(iRow);
                return frmVMBackupTargets;
            },
            [](QWidget* window) {
                window->hide();
                InstallDemoVolumes(true);
            }};
}

const TRegisterShot cTargets[] = {
    TRegisterShot(TargetsShot("06-BackupTargets", true, 0)),
    TRegisterShot(TargetsShot("10-BackupTargets-NotATarget", true, 1)),
    TRegisterShot(TargetsShot("11-BackupTargets-Ejected", true, 3)),
    TRegisterShot(TargetsShot("12-BackupTargets-NoDiskMounted", false, 0)),
};

} // namespace
