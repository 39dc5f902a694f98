#include "testbed/screenshots/DemoVolumes.h"

#include "testbed/FakeVolumeTools.h"

#include "db/AppDBBackupTargets.h"
#include "process/ProcessSettings.h"
#include "system/Mount.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// Row 0, the start-up disk, is always installed; row 1 is the "Backup" volume that
// StoreDemoTargets reuses.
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

} // namespace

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

void StoreDemoTargets() {
    TAppDB::addBackupTarget(TMount::ParseMountLine(std::string(cMountLines[1])));
    TAppDB::addBackupTarget(TMount::ParseMountLine("/dev/sde1 on /media/anna/Offsite type ext4 (rw)"));
}
