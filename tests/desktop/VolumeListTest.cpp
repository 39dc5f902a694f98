/*
 * Checks how the list of mounted volumes, the list of ejected targets and the details of one
 * volume are derived from parsed mount and df output. Each table row gives one volume as both
 * tools print it on Linux or macOS, together with the name the list is expected to show. Read
 * parses the rows of one form into the two tool results. ListMountedVolumes, ListEjectedTargets
 * and DescribeVolume then consume these results. Display names and the share of the usage bar are
 * checked separately against worked numbers.
 */
#include "testbed/FakeVolumeTools.h"

#include "desktop/targets/VolumeDetails.h"
#include "desktop/targets/VolumeList.h"
#include "system/DiskFree.h"
#include "system/Mount.h"

#include <gtest/gtest.h>

namespace {

// Chooses both the rows that Read takes and the block-size header of the fake df output.
enum TForm { fLinux, fMac };

// One volume as both tools print it, and the name the list shows ("" when it is not listed).
struct TVolumeCase {
    TForm form;
    const char* sMountLine;
    TFakeDfRow df;
    // "" means the volume must not be listed. The list must show the non-empty names in table
    // order.
    const char* sShown;
};

// Pseudo file systems, the root and boot volumes, a zero-sized volume and shared folders are
// expected to be hidden. Mounts under /media/<user>, /run/media/<user>, /mnt and /Volumes (any
// case) show their last component, while the nfs mount at /srv/nas shows its full path.
const TVolumeCase cVolumes[] = {
    {fLinux, "sysfs on /sys type sysfs (rw,nosuid,nodev,noexec,relatime)", {"sysfs", 0, 0, 0, "/sys"}, ""},
    {fLinux,
     "udev on /dev type devtmpfs (rw,nosuid,relatime,size=8123456k)",
     {"udev", 8123456, 0, 8123456, "/dev"},
     ""},
    {fLinux, "tmpfs on /run type tmpfs (rw,nosuid,nodev,size=1632k)", {"tmpfs", 1632, 1, 1631, "/run"}, ""},
    {fLinux, "tmpfs on /dev/shm type tmpfs (rw,nosuid,nodev)", {"tmpfs", 8000, 0, 8000, "/dev/shm"}, ""},
    {fLinux, "tmpfs on /tmp type tmpfs (rw,nosuid,nodev)", {"tmpfs", 8000, 0, 8000, "/tmp"}, ""},
    {fLinux,
     "/dev/nvme0n1p2 on / type ext4 (rw,relatime,errors=remount-ro)",
     {"/dev/nvme0n1p2", 479151816, 123456789, 331234567, "/"},
     ""},
    {fLinux,
     "/dev/nvme0n1p1 on /boot/efi type vfat (rw,relatime,fmask=0077)",
     {"/dev/nvme0n1p1", 523248, 5972, 517276, "/boot/efi"},
     ""},
    {fLinux, "/dev/sda1 on /boot type ext2 (rw,relatime)", {"/dev/sda1", 999320, 99320, 900000, "/boot"}, ""},
    {fLinux,
     "/dev/sdb1 on /media/anna/Backup Disk type ext4 (rw,nosuid,nodev,relatime,uhelper=udisks2)",
     {"/dev/sdb1", 1921724676, 987654321, 836406700, "/media/anna/Backup Disk"},
     "Backup Disk"},
    {fLinux,
     "/dev/sdc1 on /run/media/anna/USB STICK type vfat (rw,nosuid,nodev,relatime,uid=1000)",
     {"/dev/sdc1", 15000000, 1000, 14999000, "/run/media/anna/USB STICK"},
     "USB STICK"},
    {fLinux,
     "/dev/sdd1 on /mnt/archive type xfs (ro,relatime)",
     {"/dev/sdd1", 4000000, 1000000, 3000000, "/mnt/archive"},
     "archive"},
    {fLinux,
     "/dev/sde1 on /media/anna/Empty type ext4 (rw,relatime)",
     {"/dev/sde1", 0, 0, 0, "/media/anna/Empty"},
     ""},
    {fLinux,
     "nas:/export/backup on /srv/nas type nfs4 (rw,relatime,vers=4.2)",
     {"nas:/export/backup", 9000000, 1000000, 8000000, "/srv/nas"},
     "/srv/nas"},
    {fLinux,
     "//nas/share on /media/anna/share type cifs (rw,relatime)",
     {"//nas/share", 9000000, 1000000, 8000000, "/media/anna/share"},
     "share"},
    {fLinux,
     ".host:/VMware Shared Folders on /mnt/hgfs type fuse.vmhgfs-fuse (rw,relatime)",
     {".host:/VMware Shared Folders", 9000000, 1000000, 8000000, "/mnt/hgfs"},
     ""},
    {fMac,
     "/dev/disk1s1 on / (apfs, local, journaled)",
     {"/dev/disk1s1", 976490576, 123456789, 852033787, "/"},
     ""},
    {fMac, "devfs on /dev (devfs, local, nobrowse)", {"devfs", 381, 381, 0, "/dev"}, ""},
    {fMac,
     "/dev/disk1s4 on /private/var/vm (apfs, local, noexec, journaled, noatime, nobrowse)",
     {"/dev/disk1s4", 976490576, 4194344, 852033787, "/private/var/vm"},
     ""},
    {fMac,
     "map auto_home on /System/Volumes/Data/home (autofs, automounted, nobrowse)",
     {"map auto_home", 0, 0, 0, "/System/Volumes/Data/home"},
     ""},
    {fMac,
     "/dev/disk2s1 on /Volumes/Backup (apfs, local, nodev, nosuid, journaled)",
     {"/dev/disk2s1", 3906963456, 2000000000, 1906963456, "/Volumes/Backup"},
     "Backup"},
    {fMac,
     "/dev/disk3s1 on /volumes/Old Stick (msdos, local, nodev, nosuid, noowners)",
     {"/dev/disk3s1", 31266816, 1000, 31265816, "/volumes/Old Stick"},
     "Old Stick"},
    {fMac,
     "//anna@nas._smb._tcp.local/share on /Volumes/share (smbfs, nodev, nosuid, mounted by anna)",
     {"//anna@nas._smb._tcp.local/share", 9000000, 1000000, 8000000, "/Volumes/share"},
     "share"},
    {fMac,
     ".host:/VMware Shared Folders on /Volumes/VMware Shared Folders (vmhgfs)",
     {".host:/VMware Shared Folders", 9000000, 1000000, 8000000, "/Volumes/VMware Shared Folders"},
     ""},
};

struct TToolOutput {
    TDiskFreeData diskFree;
    TMountData mounts;
};

// What the two tools report for the volumes of one form.
TToolOutput Read(TForm form) {
    std::vector<TFakeDfRow> rows;
    TToolOutput out;
    for (const TVolumeCase& v : cVolumes)
        if (v.form == form) {
            rows.push_back(v.df);
            out.mounts.mounts.push_back(TMount::ParseMountLine(v.sMountLine));
        }
    out.diskFree =
        TDiskFree::ParseDiskFreeOutput(FakeDfOutput(rows, form == fLinux ? "1024-blocks" : "512-blocks"));
    return out;
}

std::vector<std::string> Texts(const TVolumeItems& items) {
    std::vector<std::string> texts;
    for (const TVolumeItem& item : items)
        texts.push_back(item.sText);
    return texts;
}

TEST(VolumeListTest, OnlyVolumesThatCanHoldBackupsAreListedByTheirNames) {
    for (const TForm form : {fLinux, fMac}) {
        SCOPED_TRACE(form == fLinux ? "Linux" : "macOS");
        const TToolOutput tools = Read(form);
        std::vector<std::string> expected;
        std::vector<std::string> mountPoints;
        for (const TVolumeCase& v : cVolumes)
            if (v.form == form && *v.sShown) {
                expected.push_back(v.sShown);
                mountPoints.push_back(v.df.sMountPoint);
            }
        const TVolumeItems items = ListMountedVolumes(tools.diskFree, tools.mounts);
        EXPECT_EQ(Texts(items), expected);
        // Stops at the shorter vector, so a length mismatch is reported by the comparison above
        // without indexing past either vector.
        for (size_t i = 0; i < items.size() && i < mountPoints.size(); ++i)
            EXPECT_EQ(items[i].sMountPoint, mountPoints[i]);
    }
}

TEST(VolumeListTest, TargetsThatAreNotMountedFollowAsEjected) {
    const TToolOutput tools = Read(fLinux);
    // "/media/anna/Backup Disk" is among the Linux mounts, so it is dropped; the other targets
    // follow in their given order.
    const TTarget targets = {"/media/anna/Backup Disk", "/media/anna/Gone", "/Volumes/Offsite",
                             "/srv/old disk"};
    const TVolumeItems ejected = ListEjectedTargets(targets, tools.mounts);
    EXPECT_EQ(Texts(ejected),
              (std::vector<std::string>{"Gone (ejected)", "Offsite (ejected)", "/srv/old disk (ejected)"}));
    ASSERT_EQ(ejected.size(), 3u);
    // The item keeps the full mount point even though its text is shortened.
    EXPECT_EQ(ejected[1].sMountPoint, "/Volumes/Offsite");
}

TEST(VolumeListTest, DisplayNamesDropOnlyTheKnownMountFolders) {
    // The known folder matches only at the start and in any case, and the surrounding spaces of
    // the name are trimmed ("/VOLUMES/ Backup " gives "Backup"). Under /media a user folder must
    // come before the name, and a path with no name after the folder stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/Volumes/Backup", "Backup"},
        {"/VOLUMES/ Backup ", "Backup"},
        {"/media/anna/My Disk", "My Disk"},
        {"/run/media/anna/Stick", "Stick"},
        {"/mnt/usb", "usb"},
        {"/media/disk", "/media/disk"},
        {"/media/anna/", "/media/anna/"},
        {"/srv/Volumes/x", "/srv/Volumes/x"},
        {"/mnt/", "/mnt/"},
    };
    for (const auto& [mountPoint, shown] : cases)
        EXPECT_EQ(VolumeDisplayName(mountPoint), shown) << mountPoint;
}

TEST(VolumeListTest, TheSelectedVolumeIsDescribedWithItsUsageBar) {
    // 2,000,000 blocks of 512 bytes with 500,000 available, as Linux df reports them in 1024-byte blocks.
    const std::string mp = "/media/anna/Backup";
    const TDiskFreeData diskFree =
        TDiskFree::ParseDiskFreeOutput(FakeDfOutput({{"/dev/sdb1", 1000000, 700000, 250000, mp}}));
    const TMountList mounts = {TMount::ParseMountLine("/dev/sdb1 on " + mp + " type ext4 (ro,relatime)")};
    const TVolumeDetails details = DescribeVolume(mp, diskFree.mounts, mounts, {});
    // 1,000,000 KiB is 1,024,000,000 bytes, which is 976.6 MiB, shown as 976 MB; 250,000 KiB
    // becomes 244 MB the same way.
    EXPECT_EQ(details.sCapacity, "Capacity: 976 MB");
    EXPECT_EQ(details.sTotalSize, "976 MB");
    EXPECT_EQ(details.sAvailable, "Available: 244 MB");
    // Size minus available, not the tool's used column.
    EXPECT_EQ(details.sUsed, "Used: 732 MB");
    // An ext4 volume with the ro option is described as "Linux, Read-Only".
    EXPECT_EQ(details.sFileSystem, "File System: Linux, Read-Only");
    EXPECT_EQ(details.sNode, "Node: /dev/sdb1");
    // Size and Available are kept in 512-byte units: df's 1,000,000 KiB becomes 2,000,000.
    EXPECT_EQ(details.Size, 2000000u);
    EXPECT_EQ(details.Available, 500000u);
    // Both numbers are first divided by 1024: 1953 and 488.
    EXPECT_NEAR(UsedShareOfBar(details.Size, details.Available), 1.0 - 488.0 / 1953.0, 1e-12);
    // 1 - 488/1953 is about 0.75013, inside the 1e-4 tolerance.
    EXPECT_NEAR(UsedShareOfBar(2000000, 500000), 0.7501, 1e-4);

    TMountRecord stored;
    // For a volume that is not mounted, only the stored record can supply the node.
    stored.NodeName = "/dev/sdz9";
    const TVolumeDetails ejected = DescribeVolume("/media/anna/Gone", diskFree.mounts, mounts, stored);
    EXPECT_EQ(ejected.sFileSystem, "File System: unmounted");
    EXPECT_EQ(ejected.sNode, "Node: /dev/sdz9");
    EXPECT_EQ(ejected.sCapacity, "Capacity:");
    EXPECT_EQ(ejected.sTotalSize, "0 Bytes");
    EXPECT_EQ(UsedShareOfBar(ejected.Size, ejected.Available), 0.0);

    // A volume that df lists but mount does not keeps the design texts of those two labels.
    const TVolumeDetails unlisted = DescribeVolume(mp, diskFree.mounts, {}, {});
    EXPECT_EQ(unlisted.sFileSystem, "File System:");
    EXPECT_EQ(unlisted.sNode, "Node: ");
    // With no size at all, the bar is drawn full; with everything available, it is drawn empty.
    EXPECT_EQ(UsedShareOfBar(0, 0), 1.0);
    EXPECT_EQ(UsedShareOfBar(100, 100), 0.0);
}

} // namespace
