/*
 * Checks parsing of single lines of mount tool output, for both the form with the type among the
 * parenthesized options and the form with a "type" word. Each line becomes a record of node, mount
 * point, options, file system code and local and read-only flags. The tests also cover the name
 * table for file system codes, lookup by mount point in a list, and Read, which runs the tool
 * found at sMountPath and turns each output line into a record. The Read tests point sMountPath at
 * small shell scripts in a temporary directory and look at the notices collected in the fixture's
 * state.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "system/Mount.h"

#include <gtest/gtest.h>

namespace {

using enum TFileSystemType;

// One expected parse result: the input line and the record fields it should produce.
struct TMountCase {
    std::string line;
    std::string node;
    std::string mountPoint;
    std::string options;
    TFileSystemType code;
    bool local;
    bool readOnly;
};

void ExpectRecord(const TMountRecord& r, const TMountCase& c) {
    // Adds the input line to any failure message from the checks below.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(r.NodeName, c.node);
    EXPECT_EQ(r.mountPoint, c.mountPoint);
    EXPECT_EQ(r.options, c.options);
    EXPECT_EQ(r.fileSystem, c.code);
    EXPECT_EQ(r.bLocal, c.local);
    EXPECT_EQ(r.bReadOnly, c.readOnly);
}

TEST(MountTest, LinesOfTheFormWithTheTypeAmongTheOptions) {
    // The file system comes from the first word inside the last " (" group, and the node ends at
    // the first " on ". Local and read-only need the exact option words "local" and "read-only": a
    // bare "apfs" list and "nolocal"/"wasread-only" give false. Type words match whatever their
    // letter case, so "HFS" maps to fsHFS and "msdos" to FAT32, while exfat stays undefined.
    const TMountCase cases[] = {
        {"/dev/disk2s1 on /Volumes/Backup (apfs, local, nodev, nosuid, journaled)", "/dev/disk2s1",
         "/Volumes/Backup", "apfs, local, nodev, nosuid, journaled", fsAPFS, true, false},
        {"map auto_home on /System/Volumes/Data/home (autofs, automounted, nobrowse)", "map auto_home",
         "/System/Volumes/Data/home", "autofs, automounted, nobrowse", fsAuto, false, false},
        {"/dev/disk3s1 on /Volumes/USB (msdos, local, nodev, nosuid, noowners)", "/dev/disk3s1",
         "/Volumes/USB", "msdos, local, nodev, nosuid, noowners", fsFAT32, true, false},
        {"/dev/disk4s1 on /Volumes/EX (exfat, local, nodev)", "/dev/disk4s1", "/Volumes/EX",
         "exfat, local, nodev", fsUndefined, true, false},
        {"/dev/disk5s2 on /Volumes/Old (HFS, local, journaled)", "/dev/disk5s2", "/Volumes/Old",
         "HFS, local, journaled", fsHFS, true, false},
        {"//user@server/share on /Volumes/share (smbfs, nodev, nosuid, read-only, mounted by user)",
         "//user@server/share", "/Volumes/share", "smbfs, nodev, nosuid, read-only, mounted by user", fsSamba,
         false, true},
        {"devfs on /dev (devfs, local, nobrowse)", "devfs", "/dev", "devfs, local, nobrowse", fsDevices, true,
         false},
        {"/dev/disk8 on /Volumes/One (apfs)", "/dev/disk8", "/Volumes/One", "apfs", fsAPFS, false, false},
        // A device named "none", a mount point with " (" and " on " in it, option words that only
        // contain "local" and "read-only".
        {"none on /Volumes/None (apfs, local)", "none", "/Volumes/None", "apfs, local", fsAPFS, true, false},
        {"/dev/disk6s1 on /Volumes/Backup (2) (apfs, local, journaled)", "/dev/disk6s1",
         "/Volumes/Backup (2)", "apfs, local, journaled", fsAPFS, true, false},
        {"/dev/disk9s1 on /Volumes/Carry on (apfs, local)", "/dev/disk9s1", "/Volumes/Carry on",
         "apfs, local", fsAPFS, true, false},
        {"/dev/disk7s1 on /Volumes/X (apfs, nolocal, wasread-only)", "/dev/disk7s1", "/Volumes/X",
         "apfs, nolocal, wasread-only", fsAPFS, false, false},
    };
    for (const TMountCase& c : cases) {
        const TMountRecord r = TMount::ParseMountLine(c.line);
        ExpectRecord(r, c);
        // This form keeps the whole input line as unparsed text.
        EXPECT_EQ(r.unParsed, c.line);
    }
}

TEST(MountTest, LinesOfTheFormWithATypeWord) {
    // The type is the word after the last " type ", so "/media/u/type x" stays the mount point.
    // Read-only comes from the "ro" option. In these cases only nodes under /dev are local, while
    // proc, none, nfs and cifs sources are not. ext3, ext4, xfs and btrfs all map to Linux, and
    // ntfs3 and fuseblk map to NTFS.
    const TMountCase cases[] = {
        {"/dev/sdb1 on /media/user/Backup type ext4 (rw,nosuid,nodev,relatime)", "/dev/sdb1",
         "/media/user/Backup", "rw,nosuid,nodev,relatime", fsLinux, true, false},
        {"/dev/sdc1 on /media/user/USB STICK type vfat (ro,nosuid,nodev,relatime,uid=1000)", "/dev/sdc1",
         "/media/user/USB STICK", "ro,nosuid,nodev,relatime,uid=1000", fsFAT32, true, true},
        {"proc on /proc type proc (rw,nosuid,nodev,noexec,relatime)", "proc", "/proc",
         "rw,nosuid,nodev,noexec,relatime", fsUndefined, false, false},
        {"none on /sys/fs/bpf type bpf (rw,relatime)", "none", "/sys/fs/bpf", "rw,relatime", fsUndefined,
         false, false},
        {"/dev/sdd1 on /media/user/Backup (2) type ntfs3 (rw,relatime,uid=1000)", "/dev/sdd1",
         "/media/user/Backup (2)", "rw,relatime,uid=1000", fsNTFS, true, false},
        {"/dev/sdf1 on /media/u/Win type fuseblk (rw,nosuid,user_id=0,allow_other,blksize=4096)", "/dev/sdf1",
         "/media/u/Win", "rw,nosuid,user_id=0,allow_other,blksize=4096", fsNTFS, true, false},
        {"server:/export on /mnt/nfs type nfs4 (rw,relatime,vers=4.2)", "server:/export", "/mnt/nfs",
         "rw,relatime,vers=4.2", fsNFS, false, false},
        {"//server/share on /mnt/smb type cifs (rw,relatime,vers=3.1.1)", "//server/share", "/mnt/smb",
         "rw,relatime,vers=3.1.1", fsSamba, false, false},
        {"/dev/sde1 on /media/u/Mac type hfsplus (rw,relatime,umask=22)", "/dev/sde1", "/media/u/Mac",
         "rw,relatime,umask=22", fsHFS, true, false},
        {"/dev/sdg1 on /media/u/X type exfat (rw)", "/dev/sdg1", "/media/u/X", "rw", fsUndefined, true,
         false},
        {"/dev/mapper/vg-root on / type xfs (rw,errors=remount-ro)", "/dev/mapper/vg-root", "/",
         "rw,errors=remount-ro", fsLinux, true, false},
        {"/dev/sdh1 on /media/u/Btr type btrfs (ro,relatime,subvol=/)", "/dev/sdh1", "/media/u/Btr",
         "ro,relatime,subvol=/", fsLinux, true, true},
        {"/dev/sdi1 on /media/u/type x type ext3 (rw)", "/dev/sdi1", "/media/u/type x", "rw", fsLinux, true,
         false},
    };
    for (const TMountCase& c : cases)
        ExpectRecord(TMount::ParseMountLine(c.line), c);
}

TEST(MountTest, LinesWithoutOnOrParentheses) {
    // Without " on " every field is empty, including the unparsed text.
    const TMountRecord none = TMount::ParseMountLine("garbage without the word");
    ExpectRecord(none, {"", "", "", "", fsUndefined, false, false});
    EXPECT_EQ(none.unParsed, "");
    // With " on " but no option group, only the node is taken, and the line is still kept as
    // unparsed text.
    const TMountRecord bare = TMount::ParseMountLine("/dev/disk1 on /Volumes/NoOptions");
    ExpectRecord(bare, {"", "/dev/disk1", "", "", fsUndefined, false, false});
    EXPECT_EQ(bare.unParsed, "/dev/disk1 on /Volumes/NoOptions");
}

TEST(MountTest, FileSystemNames) {
    const char* const names[] = {"Undefined",
                                 "HFS",
                                 "Apple Partition Map",
                                 "Apple Boot",
                                 "Auto",
                                 "Apple Filing Protocol",
                                 "NFS",
                                 "Devices",
                                 "VMware Host Guest",
                                 "EFI",
                                 "NTFS",
                                 "FAT16",
                                 "FAT32",
                                 "Linux",
                                 "Samba",
                                 "Mobile Time Machine",
                                 "APFS"};
    // Codes 0 to 16 index the names table in order, and anything above 16 is "unknown".
    for (int code = 0; code <= 16; ++code)
        EXPECT_EQ(TMount::FileSystemTypeToString(static_cast<TFileSystemType>(code)), names[code]);
    EXPECT_EQ(TMount::FileSystemTypeToString(static_cast<TFileSystemType>(17)), "unknown");
    EXPECT_EQ(TMount::FileSystemTypeToString(static_cast<TFileSystemType>(255)), "unknown");
    // Type words match whatever their letter case.
    EXPECT_EQ(TMount::FileSystemTypeFromWord("MSDOS"), fsFAT32);
    EXPECT_EQ(TMount::FileSystemTypeFromWord("exfat"), fsUndefined);
}

// When several records share a mount point, the later one wins. The match is case-sensitive, and
// no match gives a default record with an empty mount point.
TEST(MountTest, ItemForMountPointTakesTheLastExactMatch) {
    TMountList list(3);
    list[0].mountPoint = "/Volumes/Backup";
    list[0].NodeName = "first";
    list[1].mountPoint = "/Volumes/Backup";
    list[1].NodeName = "second";
    list[2].mountPoint = "/Volumes/Other";
    EXPECT_EQ(TMount::ItemForMountPoint("/Volumes/Backup", list).NodeName, "second");
    EXPECT_EQ(TMount::ItemForMountPoint("/volumes/backup", list).mountPoint, "");
    EXPECT_EQ(TMount::ItemForMountPoint("", list).mountPoint, "");
}

// Gives each test a notice collector and a temporary directory for the fake mount tool.
class MountReadTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TTempDir dir;
};

TEST_F(MountReadTest, ReadsEveryLineOfTheTool) {
    sMountPath = dir.File("mount");
    // The script fails when given arguments, so Read must run the tool without any.
    WriteScript(sMountPath, "#!/bin/sh\n"
                            "[ $# -eq 0 ] || exit 1\n"
                            "echo '/dev/disk1s1 on / (apfs, local, read-only, journaled)'\n"
                            "echo '/dev/sdb1 on /media/u/Backup type ext4 (rw,relatime)'\n"
                            "echo 'stray'\n");
    const TMountData data = TMount::Read();
    EXPECT_TRUE(data.bReadSuccess);
    ASSERT_EQ(data.mounts.size(), 3u);
    EXPECT_EQ(data.mounts[0].mountPoint, "/");
    EXPECT_TRUE(data.mounts[0].bReadOnly);
    EXPECT_EQ(data.mounts[1].mountPoint, "/media/u/Backup");
    // A line that matches neither form still gives a record, only with empty fields.
    EXPECT_EQ(data.mounts[2].NodeName, "");
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(MountReadTest, MissingOrSilentToolGivesAnEmptyResult) {
    sMountPath = dir.File("missing");
    TMountData data = TMount::Read();
    EXPECT_FALSE(data.bReadSuccess);
    EXPECT_TRUE(data.mounts.empty());
    ASSERT_EQ(state.notices.size(), 1u);
    // A missing tool gives exactly one notice naming the path.
    EXPECT_EQ(state.notices[0].second, "File " + dir.File("missing") + " does not exist.");

    sMountPath = dir.File("silent");
    WriteScript(sMountPath, "#!/bin/sh\nexit 0\n");
    data = TMount::Read();
    EXPECT_FALSE(data.bReadSuccess);
    EXPECT_TRUE(data.mounts.empty());
    // A tool that prints nothing also fails, but adds no notice of its own, so the count stays at
    // one.
    EXPECT_EQ(state.notices.size(), 1u);
}

TEST_F(MountReadTest, TheSystemToolListsTheRoot) {
    // Depends on the host system providing /usr/bin/mount.
    sMountPath = "/usr/bin/mount";
    const TMountData data = TMount::Read();
    ASSERT_TRUE(data.bReadSuccess);
    EXPECT_EQ(TMount::ItemForMountPoint("/", data.mounts).mountPoint, "/");
}

} // namespace
