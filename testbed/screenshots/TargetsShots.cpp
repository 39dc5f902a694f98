// The targets window over fixed demo volumes (the machine's own would change the pictures from one
// computer to the next): two disks and a stick, with "Backup" the default target and "Offsite" a target
// that is not mounted; then a disk that is no target yet, and the window without any volume.
#include "testbed/FakeVolumeTools.h"
#include "testbed/screenshots/Shots.h"

#include "db/AppDBBackupTargets.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/targets/VMBackupTargetsfrm.h"
#include "process/ProcessSettings.h"
#include "system/Mount.h"

#include <QListWidget>

namespace {

const char* const cMountLines[] = {
    "/dev/nvme0n1p2 on / type ext4 (rw,relatime,errors=remount-ro)",
    "/dev/sdb1 on /media/anna/Backup type ext4 (rw,nosuid,nodev,relatime,uhelper=udisks2)",
    "/dev/sdc1 on /media/anna/Photos type exfat (rw,nosuid,nodev,relatime,uhelper=udisks2)",
    "/dev/sdd1 on /run/media/anna/USB STICK type vfat (ro,nosuid,nodev,relatime,uid=1000)",
};

const TFakeDfRow cDfRows[] = {
    {"/dev/nvme0n1p2", 479151816, 123456789, 331234567, "/"},
    {"/dev/sdb1", 1921724676, 1187654321, 636406700, "/media/anna/Backup"},
    {"/dev/sdc1", 976285652, 234567890, 741717762, "/media/anna/Photos"},
    {"/dev/sdd1", 30244864, 1024, 30243840, "/run/media/anna/USB STICK"},
};

void InstallDemoVolumes(bool bWithDisks) {
    std::string mount;
    std::vector<TFakeDfRow> df;
    for (size_t i = 0; i < std::size(cMountLines); ++i)
        if (bWithDisks || i == 0) {
            mount += std::string(cMountLines[i]) + "\n";
            df.push_back(cDfRows[i]);
        }
    InstallFakeVolumeTools(sHomePath + "/.demo-volume-tools", mount, FakeDfOutput(df));
}

void StoreDemoTargets(bool bStore) {
    const TMountRecord targets[] = {
        TMount::ParseMountLine(std::string(cMountLines[1])),
        TMount::ParseMountLine("/dev/sde1 on /media/anna/Offsite type ext4 (rw)")};
    for (const TMountRecord& target : targets)
        bStore ? TAppDB::addBackupTarget(target) : TAppDB::removeBackupTarget(target);
}

TShot TargetsShot(const char* sName, bool bWithDisks, int iRow) {
    return {sName,
            [bWithDisks, iRow]() -> QWidget* {
                InstallDemoVolumes(bWithDisks);
                StoreDemoTargets(bWithDisks);
                frmVMBackupTargets->move(0, 0);
                frmVMBackupTargets->ShowWindow();
                if (iRow > 0)
                    frmVMBackupTargets->findChild<QListWidget*>(QStringLiteral("TargetListBox"))
                        ->setCurrentRow(iRow);
                return frmVMBackupTargets;
            },
            [](QWidget* window) { window->hide(); }};
}

const TRegisterShot cTargets[] = {
    TRegisterShot(TargetsShot("06-BackupTargets", true, 0)),
    TRegisterShot(TargetsShot("10-BackupTargets-NotATarget", true, 1)),
    TRegisterShot(TargetsShot("11-BackupTargets-Ejected", true, 3)),
    TRegisterShot(TargetsShot("12-BackupTargets-NoVolume", false, 0)),
};

} // namespace
