/*
 * Takes a snapshot of a two-disk running machine with the fake vmrun and checks it through the
 * product's vmsd and vmx readers: one snapshot with both disks, both disks on delta files whose
 * parents exist, and state and memory files present. Deleting the snapshot must bring the readers
 * back to the original disk names and leave the .vmx as it was before.
 */
#include "testbed/FakeVmware.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "types/SnapshotName.h"
#include "vmware/BackupFileset.h"
#include "vmware/vmsdReader.h"
#include "vmware/vmxReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The fake's snapshot must leave a bundle that the product's own readers take for a real one.
TEST(FakeSnapshotReadersTest, SnapshotAndItsDeletionReadAsTheRealThing) {
    TSandbox sandbox;
    sandbox.WriteEnvironmentFile();
    TSampleMachine sample("Build Server");
    // The first disk keeps TSampleDisk's defaults, which after deletion must read as "Virtual
    // Disk.vmdk".
    sample.disks.push_back(TSampleDisk());
    TSampleDisk second;
    second.node = "scsi0:1";
    second.fileName = "Data.vmdk";
    sample.disks.push_back(second);
    const std::string vmx = sample.Write(sandbox.Home() + "/VMs");
    // Ends in a slash, since the readers' file names are relative to the machine's folder and are
    // appended directly.
    const std::string folder = fs::path(vmx).parent_path().string() + "/";
    const std::string vmxBefore = ReadFileText(vmx);

    const TFakeVmware vmware(sandbox.FakeVmrunPath());
    // Started so that the snapshot holds memory; a shut-down machine's snapshot writes no vmem.
    vmware.Start(vmx);
    ASSERT_EQ(vmware.Vmrun({"-T", "Fusion", "snapshot", vmx, cTemporarySnapshotName}).iExitCode, 0);

    const TSnapshotDescriptor vmsd = TvmsdReader::Read(folder + "Build Server.vmsd");
    ASSERT_TRUE(vmsd.FileExists);
    EXPECT_EQ(vmsd.numSnapshots, 1);
    ASSERT_EQ(vmsd.Snapshot.size(), 1u);
    EXPECT_EQ(vmsd.Snapshot[0].displayName, cTemporarySnapshotName);
    // current must name the uid of the only snapshot.
    EXPECT_EQ(vmsd.current, vmsd.Snapshot[0].uid);
    EXPECT_EQ(vmsd.Snapshot[0].numDisks, 2);

    const TVMBackupFileset during = TVMConfig::Read(TvmxHardware::Read(vmx));
    ASSERT_EQ(during.disk.size(), 2u);
    for (const TVirtualDisk& disk : during.disk) {
        EXPECT_TRUE(disk.descriptor.FileExists) << disk.fileName;
        // Each disk now reads as its first delta, named with -000001, whose parent is the original
        // disk.
        EXPECT_NE(disk.fileName.find("-000001"), std::string::npos) << disk.fileName;
        EXPECT_FALSE(disk.descriptor.parentFileNameHint.empty()) << disk.fileName;
        EXPECT_TRUE(fs::exists(folder + disk.descriptor.parentFileNameHint))
            << disk.descriptor.parentFileNameHint;
    }
    ASSERT_EQ(during.snapmeta.state.size(), 1u);
    EXPECT_TRUE(fs::exists(folder + during.snapmeta.state[0].vmsn));
    EXPECT_TRUE(fs::exists(folder + during.snapmeta.state[0].vmem));

    ASSERT_EQ(vmware.Vmrun({"-T", "Fusion", "deleteSnapshot", vmx, cTemporarySnapshotName}).iExitCode, 0);
    // The .vmsd remains readable after deletion, with zero snapshots.
    EXPECT_EQ(TvmsdReader::Read(folder + "Build Server.vmsd").numSnapshots, 0);
    const TVMBackupFileset after = TVMConfig::Read(TvmxHardware::Read(vmx));
    ASSERT_EQ(after.disk.size(), 2u);
    EXPECT_EQ(after.disk[0].fileName, "Virtual Disk.vmdk");
    EXPECT_EQ(after.disk[1].fileName, "Data.vmdk");
    EXPECT_TRUE(after.snapmeta.state.empty());
    vmware.Stop(vmx);
    // Compared after Stop, so the .vmx must hold no trace of the start or of the snapshot.
    EXPECT_EQ(ReadFileText(vmx), vmxBefore);
}

} // namespace
