/*
 * Checks that reading a machine's hardware description with TvmxHardware::Read and passing it to
 * TVMConfig::Read gives the files a backup of that machine must hold. Most tests write a sample
 * bundle with TSampleMachine into the fixture's temporary folder. They then compare the set's
 * config files, logs, snapshot metadata and disks with the names the sample is expected to
 * produce. Other tests write bundle files by hand to show which files count: state files count
 * only once a .vmsd exists, and disks outside the bundle or on an adapter marked off are treated
 * apart. The last test checks that the sample writer leaves exactly its listed files.
 */
#include "testbed/SampleMachine.h"
#include "tests/support/TestSupport.h"

#include "vmware/BackupFileset.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture for each test, so every test gets its own temporary folder and
// its own notice list.
class BackupFilesetTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
};

TEST_F(BackupFilesetTest, RemoveFileExt) {
    // The cases show that only the text after the last dot is cut, and a folder part such as "/x/"
    // is kept. A name with no dot gives an empty string, not itself. "dir.d/file" also gives an
    // empty string, so a dot before the last slash does not start an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"Win.vmx", "Win"},
        {"a.b.c", "a.b"},
        {"noext", ""},
        {".vmx", ""},
        {"", ""},
        {"dir.d/file", ""},
        {"/x/Win.vmsn", "/x/Win"},
        {"Win-Snapshot1.vmsn", "Win-Snapshot1"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(RemoveFileExt(name), expected) << name;
}

TEST_F(BackupFilesetTest, BundleWithSnapshotsGivesItsWholeFileSet) {
    TSampleMachine sample = StandardSampleMachine("Win");
    // The suspended flag makes the sample write Win.vmss, which the test expects as the fourth
    // config file.
    sample.suspended = true;
    TSampleDisk data;
    data.node = "sata0:2";
    data.fileName = "Data Disk.vmdk";
    data.kind = sdkMonolithicFlat;
    sample.disks.push_back(data);
    // The raw disk is added as a device rather than a disk, and the expectations below leave it
    // out of set.disk.
    sample.devices.push_back({"ide0:0", "rawDisk", "Boot Camp.vmdk", true, true});
    // The expectations below pair the true flag with a .vmem for the first snapshot and the false
    // flag with none for the second.
    sample.TakeSnapshot("Before update", true);
    sample.TakeSnapshot("After update", false);
    const std::string vmx = sample.Write(state.temp.Path());
    // set.path must equal this string exactly, trailing slash included, because the other names in
    // the set are joined to it.
    const std::string folder = state.temp.Path() + "/Win.vmwarevm/";

    const TVMBackupFileset set = TVMConfig::Read(TvmxHardware::Read(vmx));
    // The .vmx comes back as the full path it was read from, while the other config files are bare
    // names inside set.path.
    EXPECT_EQ(set.config, (TfileSet{vmx, "Win.vmxf", "Win.nvram", "Win.vmss"}));
    EXPECT_EQ(set.path, folder);
    EXPECT_EQ(set.vmname, "Win");
    EXPECT_EQ(set.log, (TfileSet{"vmware-0.log", "vmware.log"}));

    EXPECT_EQ(set.snapmeta.vmsd, "Win.vmsd");
    // ASSERT rather than EXPECT, so that state[1] below is never reached on a shorter list.
    ASSERT_EQ(set.snapmeta.state.size(), 2u);
    EXPECT_EQ(set.snapmeta.state[0].vmsn, "Win-Snapshot1.vmsn");
    EXPECT_EQ(set.snapmeta.state[0].vmem, "Win-Snapshot1.vmem");
    EXPECT_EQ(set.snapmeta.state[1].vmsn, "Win-Snapshot2.vmsn");
    EXPECT_EQ(set.snapmeta.state[1].vmem, "");
    ASSERT_TRUE(set.snapmeta.descriptor.FileExists);
    ASSERT_EQ(set.snapmeta.descriptor.Snapshot.size(), 2u);
    EXPECT_EQ(set.snapmeta.descriptor.Snapshot[1].displayName, "After update");
    // The descriptor records the disk each snapshot used: snapshot 2 points at the first delta,
    // while the disk in use now is the second.
    EXPECT_EQ(set.snapmeta.descriptor.Snapshot[1].disk[0].fileName, "Virtual Disk-000001.vmdk");

    // The CD image and the raw disk are no disks of the bundle; the disks are the current deltas.
    ASSERT_EQ(set.disk.size(), 2u);
    // Each snapshot adds one delta per disk, so after two snapshots the system disk ends in
    // -000002, and its descriptor names -000001 as its parent.
    EXPECT_EQ(set.disk[0].fileName, "Virtual Disk-000002.vmdk");
    EXPECT_TRUE(set.disk[0].descriptor.FileExists);
    EXPECT_EQ(set.disk[0].descriptor.parentFileNameHint, "Virtual Disk-000001.vmdk");
    EXPECT_EQ(set.disk[1].fileName, "Data Disk-000002.vmdk");

    // Every file the set names exists in the bundle.
    for (const std::string& name : {set.config[1], set.config[2], set.config[3], set.snapmeta.vmsd})
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
}

TEST_F(BackupFilesetTest, BaseDisksCarryTheirExtents) {
    TSampleMachine sample = StandardSampleMachine("Plain");
    TSampleDisk mono;
    mono.node = "scsi0:1";
    mono.fileName = "Mono.vmdk";
    mono.kind = sdkMonolithicSparse;
    sample.disks.push_back(mono);
    const TVMBackupFileset set = TVMConfig::Read(TvmxHardware::Read(sample.Write(state.temp.Path())));
    // Without snapshots the disks are the base files: the standard sample's split sparse disk and
    // the added Mono.vmdk.
    ASSERT_EQ(set.disk.size(), 2u);
    EXPECT_EQ(set.disk[0].descriptor.createType, dt2GbMaxExtentSparse);
    ASSERT_EQ(set.disk[0].descriptor.Extent.size(), 2u);
    EXPECT_EQ(set.disk[0].descriptor.Extent[1].fileName, "Virtual Disk-s002.vmdk");
    // The extent name is joined to set.path, which shows that extents are bare names inside the
    // bundle folder.
    EXPECT_TRUE(std::filesystem::exists(set.path + set.disk[0].descriptor.Extent[1].fileName));
    EXPECT_EQ(set.disk[1].descriptor.createType, dtmonolithicSparse);
    EXPECT_EQ(set.disk[1].descriptor.Extent[0].fileName, "Mono.vmdk");
    // No snapshot was taken, so no .vmsd is named.
    EXPECT_TRUE(set.snapmeta.vmsd.empty());
}

TEST_F(BackupFilesetTest, StateFilesCountOnlyWithADescriptor) {
    const std::string folder = state.temp.File("Win.vmwarevm");
    std::filesystem::create_directories(folder);
    // The .vmx holds a single key and names no disks or logs, so only the snapshot files are under
    // test.
    WriteFileText(folder + "/Win.vmx", "displayName = \"Win\"\n");
    WriteFileText(folder + "/Win-Snapshot1.vmsn", "state");
    WriteFileText(folder + "/Win-Snapshot1.vmem", "memory");
    // This state file carries another machine's name, and it must not be listed even after
    // Win.vmsd exists.
    WriteFileText(folder + "/Other-Snapshot1.vmsn", "state");
    const TvmxHardwareData vm = TvmxHardware::Read(folder + "/Win.vmx");

    TVMBackupFileset set = TVMConfig::Read(vm);
    EXPECT_TRUE(set.snapmeta.vmsd.empty());
    EXPECT_TRUE(set.snapmeta.state.empty());
    EXPECT_FALSE(set.snapmeta.descriptor.FileExists);
    EXPECT_TRUE(set.log.empty());
    EXPECT_TRUE(set.disk.empty());

    // An empty .vmsd is enough: its existence makes the state files count, and it gives a
    // descriptor with no snapshots.
    WriteFileText(folder + "/Win.vmsd", "");
    // The same hardware data is read again, so the second result comes from looking at the folder
    // anew.
    set = TVMConfig::Read(vm);
    EXPECT_EQ(set.snapmeta.vmsd, "Win.vmsd");
    ASSERT_EQ(set.snapmeta.state.size(), 1u);
    EXPECT_EQ(set.snapmeta.state[0].vmsn, "Win-Snapshot1.vmsn");
    EXPECT_EQ(set.snapmeta.state[0].vmem, "Win-Snapshot1.vmem");
    EXPECT_TRUE(set.snapmeta.descriptor.FileExists);
    EXPECT_TRUE(set.snapmeta.descriptor.Snapshot.empty());
}

TEST_F(BackupFilesetTest, DisksOutsideTheBundleOrOffAreNotFound) {
    TSampleMachine outside("Outside");
    TSampleDisk disk;
    disk.kind = sdkMonolithicSparse;
    disk.fileName = "Inner.vmdk";
    outside.disks.push_back(disk);
    // scsi0:1 names a file outside the bundle by its full path, and scsi0:2 is marked not present,
    // so the test expects only the inner disk and the outside one.
    outside.extraVmx = {{"scsi0:1.present", "TRUE"},
                        {"scsi0:1.fileName", state.temp.File("elsewhere.vmdk")},
                        {"scsi0:2.present", "FALSE"},
                        {"scsi0:2.fileName", "Inner.vmdk"}};
    // The outside file exists and holds a descriptor, so FileExists being false reflects its place
    // outside the bundle, not a missing file.
    WriteFileText(state.temp.File("elsewhere.vmdk"), "createType=\"custom\"\n");
    const TVMBackupFileset set = TVMConfig::Read(TvmxHardware::Read(outside.Write(state.temp.Path())));
    ASSERT_EQ(set.disk.size(), 2u);
    EXPECT_TRUE(set.disk[0].descriptor.FileExists);
    // A disk outside the bundle keeps the full path it was given, not a bare name.
    EXPECT_EQ(set.disk[1].fileName, state.temp.File("elsewhere.vmdk"));
    EXPECT_FALSE(set.disk[1].descriptor.FileExists);

    TSampleMachine off("Off");
    off.disks.push_back(disk);
    off.extraVmx = {{"scsi0.present", "FALSE"}};
    // The sample writes scsi0.present TRUE first, and the first line wins; write the adapter off by hand.
    const std::string vmx = off.Write(state.temp.Path());
    WriteFileText(
        vmx, "scsi0.present = \"FALSE\"\nscsi0:0.present = \"TRUE\"\nscsi0:0.fileName = \"Inner.vmdk\"\n");
    // The disk is marked present, yet it is dropped because its adapter is off.
    EXPECT_TRUE(TVMConfig::Read(TvmxHardware::Read(vmx)).disk.empty());
}

TEST_F(BackupFilesetTest, MachineNotFoundGivesAnEmptySet) {
    // The folder "none" is never created, so nothing can be read, and every list in the set stays
    // empty.
    const TVMBackupFileset set = TVMConfig::Read(TvmxHardware::Read(state.temp.File("none/None.vmx")));
    EXPECT_TRUE(set.config.empty());
    EXPECT_TRUE(set.path.empty());
    EXPECT_TRUE(set.disk.empty());
}

// This checks the sample writer itself, so the bundles the tests above rely on hold no stray
// files.
TEST_F(BackupFilesetTest, SampleBundleHoldsExactlyItsFiles) {
    TSampleMachine sample = StandardSampleMachine("Listed");
    sample.TakeSnapshot("one", true);
    sample.extraFiles = {{"Listed.plist", "<plist/>"}};
    sample.Write(state.temp.Path());
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(state.temp.File("Listed.vmwarevm")))
        written.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(written.begin(), written.end());
    // The sorted directory listing is compared with FileNames() as it stands, so FileNames() must
    // give the names in this same sorted order.
    EXPECT_EQ(written, sample.FileNames());
    // One snapshot with memory adds Listed.vmsd, a .vmsn, a .vmem and one delta, Virtual
    // Disk-000001.vmdk. The base disk is a descriptor with two split extents, and the extra plist
    // is written as given.
    EXPECT_EQ(written, (std::vector<std::string>{"Listed-Snapshot1.vmem", "Listed-Snapshot1.vmsn",
                                                 "Listed.nvram", "Listed.plist", "Listed.vmsd", "Listed.vmx",
                                                 "Listed.vmxf", "Virtual Disk-000001.vmdk",
                                                 "Virtual Disk-s001.vmdk", "Virtual Disk-s002.vmdk",
                                                 "Virtual Disk.vmdk", "vmware-0.log", "vmware.log"}));
}

} // namespace
