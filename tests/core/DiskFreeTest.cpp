/*
 * Checks the parsing and running of the df tool's POSIX-format output. Sizes are kept in 512-byte
 * blocks, so a 1024-blocks header doubles each count and a 512-blocks header keeps it; device
 * names and mount points that contain spaces stay whole. An unexpected header raises one notice
 * but reading goes on, unreadable counts become zero, and a missing or silent tool gives an
 * unsuccessful, empty result. The fixture collects notices, and its folder holds the fake tools.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "system/DiskFree.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace {

// Output in 1024-byte blocks; the last mount point holds spaces, which must come through the parse
// whole.
const std::string cGnuOutput =
    "Filesystem     1024-blocks      Used Available Capacity Mounted on\n"
    "udev               8123456         0   8123456       0% /dev\n"
    "/dev/nvme0n1p2   479151816 123456789 331234567      28% /\n"
    "/dev/sdb1       1921724676 987654321 836406700      55% /media/user/Backup Disk\n";

// Output in 512-byte blocks, with a device name that holds a space and a capacity column padded
// wider than its header.
const std::string cBsdOutput =
    "Filesystem    512-blocks      Used Available Capacity  Mounted on\n"
    "/dev/disk1s1   976490576 123456789 852033787    13%    /\n"
    "map auto_home          0         0         0   100%    /System/Volumes/Data/home\n";

class DiskFreeTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TTempDir dir;
};

TEST_F(DiskFreeTest, GnuSizesAreConvertedTo512ByteBlocks) {
    const TDiskFreeData data = TDiskFree::ParseDiskFreeOutput(cGnuOutput);
    ASSERT_TRUE(data.bReadSuccess);
    ASSERT_EQ(data.mounts.size(), 3u);
    const TDiskFreeItem& disk = data.mounts[2];
    EXPECT_EQ(disk.NodeName, "/dev/sdb1");
    // 1921724676 kB is 3843449352 blocks of 512 bytes.
    EXPECT_EQ(disk.Size, 1921724676ull * 2);
    EXPECT_EQ(disk.Used, 987654321ull * 2);
    EXPECT_EQ(disk.Available, 836406700ull * 2);
    // The -P format has no inode columns, so both inode counts stay zero.
    EXPECT_EQ(disk.iNodeUsed, 0u);
    EXPECT_EQ(disk.iNodeFree, 0u);
    EXPECT_EQ(disk.mountPoint, "/media/user/Backup Disk");
    EXPECT_EQ(data.mounts[0].mountPoint, "/dev");
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(DiskFreeTest, FiveHundredTwelveByteBlocksAreTakenAsTheyStand) {
    const TDiskFreeData data = TDiskFree::ParseDiskFreeOutput(cBsdOutput);
    ASSERT_EQ(data.mounts.size(), 2u);
    EXPECT_EQ(data.mounts[0].Size, 976490576u);
    EXPECT_EQ(data.mounts[0].Used, 123456789u);
    EXPECT_EQ(data.mounts[0].Available, 852033787u);
    EXPECT_EQ(data.mounts[1].NodeName, "map auto_home");
    EXPECT_EQ(data.mounts[1].mountPoint, "/System/Volumes/Data/home");
}

TEST_F(DiskFreeTest, UnexpectedHeadersAndValuesNeverStopTheReading) {
    const std::string fewer = "Filesystem 1024-blocks Used Mounted on\n"
                              "/dev/sda1        1000  400 /\n";
    TDiskFreeData data = TDiskFree::ParseDiskFreeOutput(fewer);
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].second,
              "OS X df command appears to be different as it returns 4 columns instead of 6.");
    ASSERT_EQ(data.mounts.size(), 1u);
    // 1000 kB becomes 2000 blocks; with the columns missing, Available stays zero and the mount
    // point empty.
    EXPECT_EQ(data.mounts[0].Size, 2000u);
    EXPECT_EQ(data.mounts[0].Available, 0u);
    EXPECT_EQ(data.mounts[0].mountPoint, "");

    // Counts that are no numbers, or too large for one.
    const std::string odd = "Filesystem 1024-blocks Used            Available Capacity Mounted on\n"
                            "weird                -    x 99999999999999999999        - /w\n";
    data = TDiskFree::ParseDiskFreeOutput(odd);
    // Still one notice: the second header has all six columns, so it raises none of its own.
    EXPECT_EQ(state.notices.size(), 1u);
    ASSERT_EQ(data.mounts.size(), 1u);
    // '-', 'x' and a twenty-digit count that does not fit in 64 bits each come out as zero, and
    // the row is still kept.
    EXPECT_EQ(data.mounts[0].Size, 0u);
    EXPECT_EQ(data.mounts[0].Used, 0u);
    EXPECT_EQ(data.mounts[0].Available, 0u);
    EXPECT_EQ(data.mounts[0].mountPoint, "/w");

    EXPECT_FALSE(TDiskFree::ParseDiskFreeOutput("").bReadSuccess);
}

TEST_F(DiskFreeTest, ReadRunsTheToolWithPosixOutputUntranslated) {
    // Read runs whatever sDfPath names; here it is a script that records its arguments and two
    // locale variables beside itself and then prints the canned output.
    sDfPath = dir.File("df");
    WriteFileText(dir.File("output"), cGnuOutput);
    WriteScript(sDfPath, "#!/bin/sh\n"
                         "printf '%s|%s|%s\\n' \"$*\" \"$LC_ALL\" \"$LANGUAGE\" > \"$0.args\"\n"
                         "cat '" +
                             dir.File("output") + "'\n");
    const TDiskFreeData data = TDiskFree::Read();
    // The tool must get -P, with LC_ALL set to C.UTF-8 and LANGUAGE empty, so that its headers and
    // numbers come in the untranslated form the parser expects.
    EXPECT_EQ(ReadFileText(sDfPath + ".args"), "-P|C.UTF-8|\n");
    ASSERT_TRUE(data.bReadSuccess);
    EXPECT_EQ(TDiskFree::ItemForMountPoint("/", data.mounts).Size, 479151816ull * 2);
}

TEST_F(DiskFreeTest, MissingOrSilentToolGivesAnEmptyResult) {
    sDfPath = dir.File("missing");
    TDiskFreeData data = TDiskFree::Read();
    EXPECT_FALSE(data.bReadSuccess);
    ASSERT_EQ(state.notices.size(), 1u);
    // A missing tool gives one notice naming its path; a tool that exits with no output gives no
    // success and no mounts.
    EXPECT_EQ(state.notices[0].second, "File " + dir.File("missing") + " does not exist.");

    sDfPath = dir.File("silent");
    WriteScript(sDfPath, "#!/bin/sh\nexit 1\n");
    data = TDiskFree::Read();
    EXPECT_FALSE(data.bReadSuccess);
    EXPECT_TRUE(data.mounts.empty());
}

TEST_F(DiskFreeTest, TheSystemToolReportsTheRootVolumeIn512ByteBlocks) {
    // Runs the system tool itself, so the root's size is checked against statvfs: blocks times
    // fragment size, over 512.
    sDfPath = "/usr/bin/df";
    const TDiskFreeData data = TDiskFree::Read();
    ASSERT_TRUE(data.bReadSuccess);
    EXPECT_TRUE(state.notices.empty());
    struct statvfs st {};
    ASSERT_EQ(::statvfs("/", &st), 0);
    const TDiskFreeItem root = TDiskFree::ItemForMountPoint("/", data.mounts);
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_EQ(root.Size, static_cast<uint64_t>(st.f_blocks) * st.f_frsize / 512);
}

TEST_F(DiskFreeTest, ItemForMountPointIsExactAndTakesTheLast) {
    TDiskFreeList list(3);
    list[0].mountPoint = "/Volumes/Backup";
    list[0].Size = 1;
    list[1].mountPoint = "/Volumes/Backup";
    list[1].Size = 2;
    list[2].mountPoint = "/Volumes/Other";
    // Both items share the mount point and the later one, Size 2, is returned; the match is
    // case-sensitive, and an empty name finds nothing.
    EXPECT_EQ(TDiskFree::ItemForMountPoint("/Volumes/Backup", list).Size, 2u);
    EXPECT_EQ(TDiskFree::ItemForMountPoint("/Volumes/BACKUP", list).mountPoint, "");
    EXPECT_EQ(TDiskFree::ItemForMountPoint("", list).mountPoint, "");
}

TEST(DiskSizeTextTest, HumanReadableDiskSize) {
    const uint64_t GB = 2ull * 1024 * 1024; // blocks in one GiB
    const struct {
        uint64_t blocks;
        const char* text;
    } cases[] = {
        {0, "0 kB"},
        {1, "0 kB"},
        {2046, "1023 kB"},
        {2048, "1 MB"},
        {2048 + 2 * 599, "1 MB"},   // remainder 599 kB: digit 5
        {2048 + 2 * 600, "1.6 MB"}, // remainder 600 kB: digit 6
        {3276, "1.6 MB"},
        {4094, "1.10 MB"},
        {2048ull * 1023 + 2 * 1023, "1023.10 MB"},
        {GB, "1 GB"},
        {GB + 2048 * 199, "1 GB"},
        {GB + 2048 * 200, "1.2 GB"},
        {2 * GB, "2 GB"},
        {GB + 2048 * 1023, "1.10 GB"},
        {1024 * GB, "1 TB"},
        {1024 * GB + GB * 300, "1.3 TB"},
        {1024 * 1024 * GB * 3, "3072 TB"},
        {UINT64_MAX, "8589934591.10 TB"},
    };
    // Counts are 512-byte blocks, so 2 blocks make 1 kB and 2048 make 1 MB; a single block rounds
    // down to 0 kB, and the largest count is still given in TB, the top unit.
    for (const auto& c : cases)
        EXPECT_EQ(TDiskFree::humanReadableDiskSize(c.blocks), c.text) << c.blocks;
}

} // namespace
