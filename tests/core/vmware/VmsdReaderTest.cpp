#include "testbed/SampleFormats.h"
#include "tests/support/CpuTime.h"
#include "tests/support/TestSupport.h"

#include "vmware/KeyValueReader.h"
#include "vmware/vmsdReader.h"

#include <gtest/gtest.h>

namespace {

class VmsdReaderTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    std::string path = state.temp.File("Win.vmsd");

    TSnapshotDescriptor ReadText(const std::string& text) {
        WriteFileText(path, text);
        return TvmsdReader::Read(path);
    }
};

TEST_F(VmsdReaderTest, ChainWithAGapKeepsTheNumbers) {
    TSampleSnapshotTable table;
    table.lastUID = 7;
    table.current = 7;
    TSampleSnapshot first;
    first.number = 0;
    first.uid = 5;
    first.fileName = "Win-Snapshot5.vmsn";
    first.displayName = "Before update";
    first.description = "clean install";
    first.disks = {{"Win.vmdk", "scsi0:0"}, {"Data.vmdk", "sata0:1"}};
    TSampleSnapshot third;
    third.number = 2;
    third.uid = 7;
    third.parent = 5;
    third.fileName = "Win-Snapshot7.vmsn";
    third.displayName = "After update";
    third.disks = {{"Win-000001.vmdk", "scsi0:0"}};
    table.snapshots = {first, third};

    const TSnapshotDescriptor d = ReadText(VmsdText(table));
    ASSERT_TRUE(d.FileExists);
    EXPECT_EQ(d.Config, path);
    EXPECT_EQ(d.Encoding, "UTF-8");
    EXPECT_EQ(d.lastUID, 7);
    EXPECT_EQ(d.current, 7);
    EXPECT_EQ(d.numSnapshots, 2);
    ASSERT_EQ(d.Snapshot.size(), 3u);
    EXPECT_EQ(d.Snapshot[0].uid, 5);
    EXPECT_EQ(d.Snapshot[0].parent, 0);
    EXPECT_EQ(d.Snapshot[0].filename, "Win-Snapshot5.vmsn");
    EXPECT_EQ(d.Snapshot[0].displayName, "Before update");
    EXPECT_EQ(d.Snapshot[0].description, "clean install");
    EXPECT_EQ(d.Snapshot[0].createTimeHigh, "398723");
    EXPECT_EQ(d.Snapshot[0].createTimeLow, "-1842315008");
    EXPECT_EQ(d.Snapshot[0].numDisks, 2);
    ASSERT_EQ(d.Snapshot[0].disk.size(), 2u);
    EXPECT_EQ(d.Snapshot[0].disk[1].fileName, "Data.vmdk");
    EXPECT_EQ(d.Snapshot[0].disk[1].node, "sata0:1");
    EXPECT_EQ(d.Snapshot[1].uid, 0);
    EXPECT_TRUE(d.Snapshot[1].filename.empty());
    EXPECT_TRUE(d.Snapshot[1].disk.empty());
    EXPECT_EQ(d.Snapshot[2].parent, 5);
    ASSERT_EQ(d.Snapshot[2].disk.size(), 1u);
    EXPECT_EQ(d.Snapshot[2].disk[0].fileName, "Win-000001.vmdk");
}

TEST_F(VmsdReaderTest, SnapshotNumbersComeOnlyFromNumberedKeys) {
    // The lists of most recently used snapshots and the counters do not make entries; snapshot1 must not
    // take the disks of snapshot10.
    const TSnapshotDescriptor d =
        ReadText("snapshot.lastUID = \"3\"\nsnapshot.mru0.uid = \"3\"\nsnapshot1.uid = \"3\"\n"
                 "snapshot10.disk4.fileName = \"x.vmdk\"\nsnapshot1.disk0.fileName = \"y.vmdk\"\n");
    ASSERT_EQ(d.Snapshot.size(), 11u);
    EXPECT_EQ(d.Snapshot[1].disk.size(), 1u);
    EXPECT_EQ(d.Snapshot[10].disk.size(), 5u);
    EXPECT_TRUE(ReadText("snapshot.lastUID = \"3\"\nsnapshot.mru0.uid = \"3\"\n").Snapshot.empty());
}

// A disk key names its snapshot's number as it is written ("snapshot05" names snapshot 5, but not its
// disks), in any letter case and with blanks around the disk's number; a snapshot's disks go up to its
// highest disk number, in whatever order the keys come.
TEST_F(VmsdReaderTest, DiskKeysNameTheirSnapshotAsWritten) {
    const TSnapshotDescriptor d =
        ReadText("snapshot05.disk1.fileName = \"a\"\nSNAPSHOT2.DISK 3 .node = \"b\"\n"
                 "snapshot0.disk1.fileName = \"g\"\nsnapshot0.disk0.fileName = \"h\"\n"
                 "snapshot3.disk256.fileName = \"c\"\nsnapshot 4.disk1.fileName = \"d\"\n"
                 "#snapshot6.disk0.fileName = \"e\"\nsnapshot1.disk0x.fileName = \"f\"\n");
    std::vector<size_t> disks;
    for (const TSnapshotData& snapshot : d.Snapshot)
        disks.push_back(snapshot.disk.size());
    EXPECT_EQ(disks, (std::vector<size_t>{2, 0, 4, 0, 0, 0}));
}

// A descriptor whose every line is a disk key of the highest snapshot number (182,361 lines, 4 MiB, within
// the file limit) costs its reader about what a file of the same size costs whose lines name no snapshot:
// the numbers are collected in one pass. Scanning the file for each snapshot, copying every key each time,
// cost some thousand times as much.
TEST_F(VmsdReaderTest, ADenseDescriptorCostsAboutItsSize) {
    const auto fileOf = [&](const std::string& name, const std::string& line) {
        std::string text;
        while (text.size() + line.size() <= TiniReader::cMaxKeyValueFileBytes)
            text += line;
        WriteFileText(state.temp.File(name), text);
        return state.temp.File(name);
    };
    const std::string dense = fileOf("dense.vmsd", "snapshot1023.disk0.x=1\n");
    const std::string plain = fileOf("plain.vmsd", "snapshotABCD.diskO.x=1\n");
    TSnapshotDescriptor d;
    const double denseSeconds = LeastCpuSeconds(3, ThreadCpuSeconds, [&] { d = TvmsdReader::Read(dense); });
    const double plainSeconds = LeastCpuSeconds(3, ThreadCpuSeconds, [&] { TvmsdReader::Read(plain); });
    ASSERT_EQ(d.Snapshot.size(), 1024u);
    EXPECT_EQ(d.Snapshot[1023].disk.size(), 1u);
    EXPECT_TRUE(d.Snapshot[1022].disk.empty());
    EXPECT_LT(denseSeconds, 3 * plainSeconds)
        << "dense " << denseSeconds << " s, plain " << plainSeconds << " s";
}

TEST_F(VmsdReaderTest, HugeNumbersAreNotAllocated) {
    const TSnapshotDescriptor d = ReadText("snapshot0.uid = \"1\"\nsnapshot999999999.uid = \"2\"\n"
                                           "snapshot0.disk999999999.fileName = \"x\"\n");
    EXPECT_EQ(d.Snapshot.size(), 1u);
    EXPECT_TRUE(d.Snapshot[0].disk.empty());
}

TEST_F(VmsdReaderTest, EmptyAndMissingFiles) {
    const TSnapshotDescriptor empty = ReadText("");
    EXPECT_TRUE(empty.FileExists);
    EXPECT_TRUE(empty.Snapshot.empty());
    const TSnapshotDescriptor missing = TvmsdReader::Read(state.temp.File("none.vmsd"));
    EXPECT_FALSE(missing.FileExists);
    EXPECT_TRUE(missing.Config.empty());
}

} // namespace
