#include "testbed/SampleFormats.h"
#include "tests/support/TestSupport.h"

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
