/*
 * Tests that the fake vmrun changes a machine's files the way VMware Fusion's vmrun does: running
 * machines are listed with their locks and memory, snapshots are taken and deleted with delta
 * disks, vmsd entries and merged writes, tools state is kept per machine, and refused commands
 * exit with 255. Injected faults are covered as well: no answer, a snapshot not taken or not
 * removed, a guest that keeps writing its log, and a slow host. Each fixture test writes machines
 * with WriteTestMachine into its own temp folder, where the fake also keeps its state, so tests
 * share nothing; ValueIn and DescriptorField read the files back.
 */
#include "testbed/ChildProcess.h"
#include "testbed/FakeVmware.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "ini/IniFile.h"
#include "rights/TrustedProgram.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Must equal the name the fake gives the snapshot that LeaveTemporarySnapshot leaves, which
// TemporarySnapshotLeftBehindIsListedBeforeAnyBackup lists.
const std::string cTemporary = "Tolvane temporary snapshot";

// A shut-down machine of the shared sample builder: nDisks split sparse disks of one extent each on the
// SCSI adapter, named after the machine ("Win 10.vmdk", "Win 10-disk2.vmdk", ...), a CD image that is only
// named, NVRAM and one log.
struct TTestMachine {
    // The builder's description, kept so tests can read its devices, such as the named CD image at
    // devices[0].
    TSampleMachine sample;
    std::string sFolder;
    std::string sVmx;
    std::vector<std::string> disks;   // as named in the .vmx
    std::vector<std::string> extents; // the extent of each disk
    // Joins with a slash, since sFolder comes from parent_path and has none at its end.
    std::string File(const std::string& sName) const { return sFolder + "/" + sName; }
};

TTestMachine WriteTestMachine(const std::string& sParent, const std::string& sName, int nDisks = 1) {
    // The paths are filled in after Write; the standard machine's disks are dropped, so only the
    // nDisks built below remain.
    TTestMachine machine{StandardSampleMachine(sName), "", "", {}, {}};
    machine.sample.disks.clear();
    machine.sample.logFiles = 1;
    for (int i = 0; i < nDisks; ++i) {
        // For "Win 10" with nDisks 3 the stems are "Win 10", "Win 10-disk2" and "Win 10-disk3":
        // the first disk keeps the bare name and later ones count from 2.
        const std::string stem = i == 0 ? sName : sName + "-disk" + std::to_string(i + 1);
        TSampleDisk disk;
        disk.node = "scsi0:" + std::to_string(i);
        disk.fileName = stem + ".vmdk";
        disk.extentCount = 1;
        machine.sample.disks.push_back(disk);
        machine.disks.push_back(disk.fileName);
        // With extentCount 1 the single extent is named after the stem plus "-s001.vmdk".
        machine.extents.push_back(stem + "-s001.vmdk");
    }
    machine.sVmx = machine.sample.Write(sParent);
    machine.sFolder = fs::path(machine.sVmx).parent_path().string();
    return machine;
}

// The value of a descriptor line "key=value".
std::string DescriptorField(const std::string& sPath, const std::string& sKey) {
    std::istringstream in(ReadFileText(sPath));
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(sKey + "="))
            return line.substr(sKey.size() + 1);
    return "<none>";
}

// The value of key in a file of key = "value" lines; "<none>" when the key is missing.
std::string ValueIn(const std::string& sPath, const std::string& sKey) {
    std::istringstream in(ReadFileText(sPath));
    std::string line;
    // For key displayName and the line displayName = "Win 10", start is displayName = " and the
    // value is the text up to the closing quote, Win 10; other spacing or a missing closing quote
    // makes a line not match.
    const std::string start = sKey + " = \"";
    while (std::getline(in, line))
        if (line.starts_with(start) && line.ends_with("\""))
            return line.substr(start.size(), line.size() - start.size() - 1);
    return "<none>";
}

size_t LineCount(const std::string& sPath) {
    const std::string text = ReadFileText(sPath);
    // Counts newline characters, so a last line with no newline is not counted.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets a fresh temp folder, and the fake's state lives in "state" inside it, so nothing
// carries from one test to the next.
class FakeVmrunTest : public ::testing::Test {
protected:
    TTempDir temp;
    // temp is declared before vmware, so temp.File is usable when vmware is built.
    TFakeVmware vmware{BuiltFakeVmrunPath(), temp.File("state")};

    // A failure is recorded, yet the output is still returned so the caller's comparison shows it
    // as well.
    std::string Run(const std::vector<std::string>& args) {
        const TChildResult result = vmware.Vmrun(args);
        EXPECT_EQ(result.iExitCode, 0) << result.sOutput;
        return result.sOutput;
    }
    std::string List() { return Run({"-T", "Fusion", "list"}); }
    std::string Snapshots(const TTestMachine& m) { return Run({"-T", "Fusion", "listSnapshots", m.sVmx}); }
    // Snapshot and DeleteSnapshot return the whole result without checking it, for the tests of
    // commands that must fail.
    TChildResult Snapshot(const TTestMachine& m, const std::string& sName = cTemporary) {
        return vmware.Vmrun({"-T", "Fusion", "snapshot", m.sVmx, sName});
    }
    TChildResult DeleteSnapshot(const TTestMachine& m, const std::string& sName = cTemporary) {
        return vmware.Vmrun({"-T", "Fusion", "deleteSnapshot", m.sVmx, sName});
    }
};

TEST_F(FakeVmrunTest, ListShowsTheMachinesThatRunWithTheirLocksAndMemory) {
    const TTestMachine a = WriteTestMachine(temp.Path(), "Win 10");
    const TTestMachine b = WriteTestMachine(temp.Path(), "Linux");
    // With nothing started the list is the header alone.
    EXPECT_EQ(List(), "Total running VMs: 0\n");

    vmware.Start(a.sVmx);
    vmware.Start(b.sVmx);
    // Here a, started first, is listed before b, each machine on a line of its own after the
    // count.
    EXPECT_EQ(List(), "Total running VMs: 2\n" + a.sVmx + "\n" + b.sVmx + "\n");
    EXPECT_TRUE(fs::is_directory(a.sVmx + ".lck"));
    // The lock must be a folder with something in it, not just an empty folder.
    EXPECT_FALSE(fs::is_empty(a.sVmx + ".lck"));
    EXPECT_TRUE(fs::is_regular_file(a.File("Win 10.vmem")));
    EXPECT_TRUE(fs::is_directory(a.File("Win 10.vmem.lck")));

    vmware.Stop(a.sVmx);
    EXPECT_EQ(List(), "Total running VMs: 1\n" + b.sVmx + "\n");
    // Stopping removes the locks and the memory file but keeps the configuration.
    EXPECT_FALSE(fs::exists(a.sVmx + ".lck"));
    EXPECT_FALSE(fs::exists(a.File("Win 10.vmem")));
    EXPECT_FALSE(fs::exists(a.File("Win 10.vmem.lck")));
    EXPECT_TRUE(fs::exists(a.sVmx));
    EXPECT_THROW(vmware.Start(temp.File("missing.vmx")), std::runtime_error);
}

// As a real vmrun does, the fake knows a machine by the real path of its configuration file, whatever
// spelling a command gives, and lists it by that path, unless a test makes it list another line.
TEST_F(FakeVmrunTest, MachineIsKnownAndListedByItsRealPath) {
    fs::create_directories(temp.File("Virtual Machines"));
    const TTestMachine m = WriteTestMachine(temp.File("Virtual Machines"), "Win 10");
    // The symlink gives a second spelling, VMs, of the same folder.
    fs::create_directory_symlink(temp.File("Virtual Machines"), temp.File("VMs"));
    const std::string real = fs::canonical(m.sVmx).string();
    // The start, tools state, listing and stop below each use a different spelling (the symlink,
    // "..", a doubled slash), and all must resolve to the machine's real path.
    vmware.Start(temp.File("VMs/Win 10.vmwarevm/Win 10.vmx"));
    EXPECT_EQ(List(), "Total running VMs: 1\n" + real + "\n");
    vmware.SetToolsState(temp.File("Virtual Machines/../VMs/Win 10.vmwarevm/Win 10.vmx"), "installed");
    EXPECT_EQ(Run({"-T", "Fusion", "checkToolsState", m.sVmx}), "installed\n");
    vmware.ListAs(temp.File("VMs/Win 10.vmwarevm/Win 10.vmx"), "./Win 10.vmx");
    EXPECT_EQ(List(), "Total running VMs: 1\n./Win 10.vmx\n");
    // A listed line holding a newline is refused, since it would be read as two lines of the
    // listing.
    EXPECT_THROW(vmware.ListAs(m.sVmx, "two\nlines"), std::runtime_error);
    vmware.Stop(temp.File("Virtual Machines//Win 10.vmwarevm/Win 10.vmx"));
    EXPECT_EQ(List(), "Total running VMs: 0\n");
}

TEST_F(FakeVmrunTest, SnapshotOfARunningMachineChangesItsFilesAsARealOneDoes) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10", 2);
    vmware.Start(m.sVmx);
    const TChildResult taken = Snapshot(m);
    EXPECT_EQ(taken.iExitCode, 0);
    // A snapshot that succeeds prints nothing.
    EXPECT_EQ(taken.sOutput, "");
    EXPECT_EQ(Snapshots(m), "Total snapshots: 1\n" + cTemporary + "\n");

    EXPECT_TRUE(fs::is_regular_file(m.File("Win 10-Snapshot1.vmsn")));
    // The snapshot's memory is a copy of the running machine's live vmem.
    EXPECT_EQ(ReadFileText(m.File("Win 10-Snapshot1.vmem")), ReadFileText(m.File("Win 10.vmem")));
    const std::vector<std::string> deltas = {"Win 10-000001.vmdk", "Win 10-disk2-000001.vmdk"};
    const std::vector<std::string> deltaExtents = {"Win 10-000001-s001.vmdk",
                                                   "Win 10-disk2-000001-s001.vmdk"};
    for (size_t i = 0; i < deltas.size(); ++i) {
        const std::string descriptor = ReadFileText(m.File(deltas[i]));
        EXPECT_NE(descriptor.find("parentFileNameHint=\"" + m.disks[i] + "\""), std::string::npos)
            << descriptor;
        // Each delta's parentCID must equal the CID in its base descriptor, with the line ending
        // right after the value.
        EXPECT_NE(descriptor.find("parentCID=" + DescriptorField(m.File(m.disks[i]), "CID") + "\n"),
                  std::string::npos);
        // Each delta names one sparse extent, its own -s001 file, and that file begins with KDMV,
        // as a sparse extent does.
        EXPECT_NE(descriptor.find("RW 4192256 SPARSE \"" + deltaExtents[i] + "\""), std::string::npos);
        EXPECT_TRUE(ReadFileText(m.File(deltaExtents[i])).starts_with("KDMV"));
        // The .vmx's disks now point at the deltas, while the CD image and displayName stay as
        // they were.
        EXPECT_EQ(ValueIn(m.sVmx, "scsi0:" + std::to_string(i) + ".fileName"), deltas[i]);
    }
    EXPECT_EQ(ValueIn(m.sVmx, "sata0:1.fileName"), m.sample.devices[0].fileName);
    EXPECT_EQ(ValueIn(m.sVmx, "displayName"), "Win 10");

    const std::string vmsd = m.File("Win 10.vmsd");
    // The first snapshot takes uid 1 and becomes current, numDisks counts both disks with their
    // original names and nodes, and parent is absent because nothing precedes it.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"snapshot.lastUID", "1"},
        {"snapshot.current", "1"},
        {"snapshot.numSnapshots", "1"},
        {"snapshot0.uid", "1"},
        {"snapshot0.filename", "Win 10-Snapshot1.vmsn"},
        {"snapshot0.displayName", cTemporary},
        {"snapshot0.numDisks", "2"},
        {"snapshot0.disk0.fileName", "Win 10.vmdk"},
        {"snapshot0.disk0.node", "scsi0:0"},
        {"snapshot0.disk1.fileName", "Win 10-disk2.vmdk"},
        {"snapshot0.disk1.node", "scsi0:1"},
        {"snapshot0.parent", "<none>"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ValueIn(vmsd, key), value) << key;
    // Only the presence of createTimeLow is checked, since its value depends on the clock.
    EXPECT_NE(ValueIn(vmsd, "snapshot0.createTimeLow"), "<none>");
}

TEST_F(FakeVmrunTest, DeleteSnapshotMergesWhatTheGuestWroteAndRestoresTheMachine) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10", 2);
    vmware.Start(m.sVmx);
    // The .vmx, the live memory and both base extents are read before the snapshot, to compare
    // after it is deleted.
    const std::string vmxBefore = ReadFileText(m.sVmx);
    const std::string liveMemory = ReadFileText(m.File("Win 10.vmem"));
    const std::string extent0 = ReadFileText(m.File(m.extents[0]));
    const std::string extent1 = ReadFileText(m.File(m.extents[1]));
    ASSERT_EQ(Snapshot(m).iExitCode, 0);
    // Only the first disk's delta extent is written after the snapshot, as a guest would write to
    // it.
    WriteFileText(m.File("Win 10-000001-s001.vmdk"),
                  ReadFileText(m.File("Win 10-000001-s001.vmdk")) + " written after the snapshot");

    const TChildResult deleted = DeleteSnapshot(m);
    EXPECT_EQ(deleted.iExitCode, 0) << deleted.sOutput;
    EXPECT_EQ(ReadFileText(m.sVmx), vmxBefore);
    // The merge carries the delta's write into the base: the first extent gains the appended text,
    // and the second, whose delta was untouched, is unchanged.
    EXPECT_EQ(ReadFileText(m.File(m.extents[0])), extent0 + " written after the snapshot");
    EXPECT_EQ(ReadFileText(m.File(m.extents[1])), extent1);
    // Every delta descriptor, delta extent and snapshot state or memory file must be gone.
    for (const char* gone :
         {"Win 10-000001.vmdk", "Win 10-000001-s001.vmdk", "Win 10-disk2-000001.vmdk",
          "Win 10-disk2-000001-s001.vmdk", "Win 10-Snapshot1.vmsn", "Win 10-Snapshot1.vmem"})
        EXPECT_FALSE(fs::exists(m.File(gone))) << gone;
    EXPECT_EQ(ReadFileText(m.File("Win 10.vmem")), liveMemory);
    const std::string vmsd = m.File("Win 10.vmsd");
    // The .vmsd itself stays, counting zero snapshots with no current one and no snapshot0
    // entries.
    EXPECT_EQ(ValueIn(vmsd, "snapshot.numSnapshots"), "0");
    EXPECT_EQ(ValueIn(vmsd, "snapshot.current"), "<none>");
    EXPECT_EQ(ValueIn(vmsd, "snapshot0.uid"), "<none>");
    EXPECT_EQ(Snapshots(m), "Total snapshots: 0\n");

    // A second round numbers on from the last uid, as VMware Fusion does.
    ASSERT_EQ(Snapshot(m).iExitCode, 0);
    // The delta disks start again at -000001, since no delta is left from the first round.
    EXPECT_TRUE(fs::exists(m.File("Win 10-Snapshot2.vmsn")));
    EXPECT_EQ(ValueIn(m.sVmx, "scsi0:0.fileName"), "Win 10-000001.vmdk");
}

TEST_F(FakeVmrunTest, SnapshotOfAShutDownMachineSavesNoMemory) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Linux");
    // The machine is never started, so it is shut down when the snapshot is taken.
    ASSERT_EQ(Snapshot(m).iExitCode, 0);
    EXPECT_TRUE(fs::exists(m.File("Linux-Snapshot1.vmsn")));
    // No .vmem of any name may be left in the folder, neither live nor snapshot memory.
    for (const auto& entry : fs::directory_iterator(m.sFolder))
        EXPECT_NE(entry.path().extension(), ".vmem") << entry.path();
}

TEST_F(FakeVmrunTest, EarlierSnapshotOfTheUserOutlivesTheTemporaryOne) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    const std::string baseExtent = ReadFileText(m.File(m.extents[0]));
    vmware.Start(m.sVmx);
    // The temporary snapshot stacks on the user's, so the first disk's chain runs from the base
    // through -000001 to -000002.
    ASSERT_EQ(Snapshot(m, "Before update").iExitCode, 0);
    ASSERT_EQ(Snapshot(m).iExitCode, 0);
    EXPECT_EQ(Snapshots(m), "Total snapshots: 2\nBefore update\n" + cTemporary + "\n");
    const std::string vmsd = m.File("Win 10.vmsd");
    EXPECT_EQ(ValueIn(m.sVmx, "scsi0:0.fileName"), "Win 10-000002.vmdk");
    // snapshot1 is the second entry: its parent is uid 1, and its disk is the user's snapshot's
    // delta.
    EXPECT_EQ(ValueIn(vmsd, "snapshot1.parent"), "1");
    EXPECT_EQ(ValueIn(vmsd, "snapshot1.disk0.fileName"), "Win 10-000001.vmdk");
    EXPECT_EQ(ValueIn(vmsd, "snapshot.current"), "2");

    // Only the current snapshot is removed by the stand-in; anything else is refused unchanged.
    const std::string vmsdBefore = ReadFileText(vmsd);
    // Deleting the user's snapshot, which is not current, must fail with an error and leave the
    // .vmsd unchanged byte for byte.
    const TChildResult refused = DeleteSnapshot(m, "Before update");
    EXPECT_NE(refused.iExitCode, 0);
    EXPECT_TRUE(refused.sOutput.starts_with("Error: ")) << refused.sOutput;
    EXPECT_EQ(ReadFileText(vmsd), vmsdBefore);

    // The write goes to the extent of the current delta, -000002.
    WriteFileText(m.File("Win 10-000002-s001.vmdk"),
                  ReadFileText(m.File("Win 10-000002-s001.vmdk")) + "late");
    // Deleting the current snapshot merges its delta into its parent, the user's delta -000001,
    // and not into the base, whose extent keeps its original content.
    ASSERT_EQ(DeleteSnapshot(m).iExitCode, 0);
    EXPECT_EQ(Snapshots(m), "Total snapshots: 1\nBefore update\n");
    EXPECT_EQ(ValueIn(m.sVmx, "scsi0:0.fileName"), "Win 10-000001.vmdk");
    EXPECT_TRUE(ReadFileText(m.File("Win 10-000001-s001.vmdk")).ends_with("late"));
    EXPECT_EQ(ReadFileText(m.File(m.extents[0])), baseExtent);
    EXPECT_EQ(ValueIn(vmsd, "snapshot.current"), "1");
    EXPECT_EQ(ValueIn(vmsd, "snapshot.numSnapshots"), "1");
    // The temporary snapshot's entry and files go, while the user's snapshot files stay.
    EXPECT_EQ(ValueIn(vmsd, "snapshot1.uid"), "<none>");
    EXPECT_TRUE(fs::exists(m.File("Win 10-Snapshot1.vmsn")));
    EXPECT_FALSE(fs::exists(m.File("Win 10-Snapshot2.vmsn")));
}

TEST_F(FakeVmrunTest, ToolsStateIsKeptPerMachine) {
    const TTestMachine a = WriteTestMachine(temp.Path(), "Win 10");
    const TTestMachine b = WriteTestMachine(temp.Path(), "Linux");
    vmware.SetToolsState(a.sVmx, "installed");
    EXPECT_EQ(Run({"-T", "Fusion", "checkToolsState", a.sVmx}), "installed\n");
    // A machine never given a tools state reports "unknown".
    EXPECT_EQ(Run({"-T", "Fusion", "checkToolsState", b.sVmx}), "unknown\n");
}

TEST_F(FakeVmrunTest, RefusesWhatVmwareFusionWouldRefuse) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    // Two snapshots with one name, so deleting by that name is ambiguous; the shut-down machine's
    // snapshots save no memory.
    ASSERT_EQ(Snapshot(m, "twice").iExitCode, 0);
    ASSERT_EQ(Snapshot(m, "twice").iExitCode, 0);
    // Each case gives arguments and the start of the expected output. A missing .vmx, a snapshot
    // name not found or found twice are errors; a snapshot without a name, a host type other than
    // Fusion, an empty command line and malformed fake subcommands are usage errors.
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"-T", "Fusion", "snapshot", temp.File("missing.vmx"), cTemporary},
         "Error: The virtual machine cannot"},
        {{"-T", "Fusion", "listSnapshots", temp.File("missing.vmx")}, "Error: The virtual machine cannot"},
        {{"-T", "Fusion", "deleteSnapshot", m.sVmx, cTemporary}, "Error: No snapshot is named"},
        {{"-T", "Fusion", "deleteSnapshot", m.sVmx, "twice"}, "Error: More than one snapshot"},
        {{"-T", "Fusion", "snapshot", m.sVmx}, "Usage error: "},
        {{"-T", "Workstation", "list"}, "Usage error: "},
        {{"fake", "fault", "disk-full", "on"}, "Usage error: "},
        {{"fake", "guest-log", m.sVmx, "many", "1"}, "Usage error: "},
        {{"fake", "guest-log", m.sVmx, "10", "5000"}, "Usage error: "},
        {{"fake", "guest-log", temp.File("missing.vmx"), "10", "1"}, "Error: The virtual machine cannot"},
        {{}, "Usage error: "},
    };
    const std::string vmxBefore = ReadFileText(m.sVmx);
    for (const auto& c : cases) {
        const TChildResult result = vmware.Vmrun(c.args);
        // Every refusal exits with 255, whatever its kind.
        EXPECT_EQ(result.iExitCode, 255) << c.output;
        EXPECT_TRUE(result.sOutput.starts_with(c.output)) << result.sOutput;
    }
    // None of the refused commands may have changed the .vmx.
    EXPECT_EQ(ReadFileText(m.sVmx), vmxBefore);
}

TEST_F(FakeVmrunTest, SnapshotNotTakenLeavesTheMachineAsItWas) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    vmware.Start(m.sVmx);
    const std::string vmxBefore = ReadFileText(m.sVmx);
    // While the fault is set the snapshot fails and nothing is made, not even a .vmsd.
    vmware.SetFault(TFakeFault::ffSnapshotNotTaken);
    EXPECT_NE(Snapshot(m).iExitCode, 0);
    EXPECT_EQ(ReadFileText(m.sVmx), vmxBefore);
    EXPECT_FALSE(fs::exists(m.File("Win 10.vmsd")));
    EXPECT_FALSE(fs::exists(m.File("Win 10-Snapshot1.vmsn")));
    EXPECT_EQ(Snapshots(m), "Total snapshots: 0\n");

    // The second argument false clears the fault, so a fault lasts until cleared and later
    // snapshots succeed again.
    vmware.SetFault(TFakeFault::ffSnapshotNotTaken, false);
    EXPECT_EQ(Snapshot(m).iExitCode, 0);
    EXPECT_EQ(Snapshots(m), "Total snapshots: 1\n" + cTemporary + "\n");
}

TEST_F(FakeVmrunTest, SnapshotNotRemovedStaysWithItsFiles) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    vmware.Start(m.sVmx);
    ASSERT_EQ(Snapshot(m).iExitCode, 0);
    const std::string vmxWithSnapshot = ReadFileText(m.sVmx);
    // With the removal fault the delete fails, and the snapshot stays listed with its delta and
    // memory files, the .vmx still pointing at the delta.
    vmware.SetFault(TFakeFault::ffSnapshotNotRemoved);
    EXPECT_NE(DeleteSnapshot(m).iExitCode, 0);
    EXPECT_EQ(Snapshots(m), "Total snapshots: 1\n" + cTemporary + "\n");
    EXPECT_EQ(ReadFileText(m.sVmx), vmxWithSnapshot);
    EXPECT_TRUE(fs::exists(m.File("Win 10-000001.vmdk")));
    EXPECT_TRUE(fs::exists(m.File("Win 10-Snapshot1.vmem")));
}

TEST_F(FakeVmrunTest, TemporarySnapshotLeftBehindIsListedBeforeAnyBackup) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    vmware.Start(m.sVmx);
    // The first disk already points at the delta, just as after a snapshot taken through vmrun.
    vmware.LeaveTemporarySnapshot(m.sVmx);
    EXPECT_EQ(Snapshots(m), "Total snapshots: 1\n" + cTemporary + "\n");
    EXPECT_EQ(ValueIn(m.sVmx, "scsi0:0.fileName"), "Win 10-000001.vmdk");
}

TEST_F(FakeVmrunTest, MachineThatGivesNoAnswerPrintsNothingAndChangesNothing) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    vmware.Start(m.sVmx);
    vmware.SetToolsState(m.sVmx, "installed");
    const std::string vmxBefore = ReadFileText(m.sVmx);
    // Under ffNoAnswer each of the four commands prints nothing; the snapshot among them must
    // leave the .vmx unchanged, and the running machine keeps its lock.
    vmware.SetFault(TFakeFault::ffNoAnswer);
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"list"},
                                               {"listSnapshots", m.sVmx},
                                               {"checkToolsState", m.sVmx},
                                               {"snapshot", m.sVmx, cTemporary}}) {
        std::vector<std::string> args = {"-T", "Fusion"};
        args.insert(args.end(), command.begin(), command.end());
        EXPECT_EQ(vmware.Vmrun(args).sOutput, "") << command[0];
    }
    EXPECT_EQ(ReadFileText(m.sVmx), vmxBefore);
    EXPECT_TRUE(fs::is_directory(m.sVmx + ".lck"));
}

TEST_F(FakeVmrunTest, GuestOfARunningMachineKeepsWritingItsLog) {
    const TTestMachine running = WriteTestMachine(temp.Path(), "Win 10");
    const TTestMachine stopped = WriteTestMachine(temp.Path(), "Linux");
    vmware.Start(running.sVmx);
    // With ffGuestWritesLog each vmrun call adds a line to the log of every running machine only.
    vmware.SetFault(TFakeFault::ffGuestWritesLog);
    const size_t before = LineCount(running.File("vmware.log"));
    const std::string stoppedLog = ReadFileText(stopped.File("vmware.log"));
    List();
    Snapshots(running);
    // List and listSnapshots are two calls, so two lines; the stopped machine's log stays byte for
    // byte.
    EXPECT_EQ(LineCount(running.File("vmware.log")), before + 2);
    EXPECT_EQ(ReadFileText(stopped.File("vmware.log")), stoppedLog);

    // After Stop no more lines are added by further calls.
    vmware.Stop(running.sVmx);
    const size_t afterStop = LineCount(running.File("vmware.log"));
    List();
    EXPECT_EQ(LineCount(running.File("vmware.log")), afterStop);
}

TEST_F(FakeVmrunTest, GuestLogWriterAppendsItsLinesOnItsOwnAndStops) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Win 10");
    const std::string booted = ReadFileText(m.File("vmware.log"));
    const size_t bootLines = LineCount(m.File("vmware.log"));
    // The command returns while the writer still runs; its output pipe is not held open.
    vmware.StartGuestLogWriter(m.sVmx, 5, 20);
    // Polls every 10 ms for up to 1000 rounds, about ten seconds, until five lines have been
    // appended; the checks after the loop tell a timeout from success.
    for (int wait = 0; wait < 1000 && LineCount(m.File("vmware.log")) < bootLines + 5; ++wait)
        ::usleep(10000);
    const std::string log = ReadFileText(m.File("vmware.log"));
    ASSERT_TRUE(log.starts_with(booted));
    const std::string written = log.substr(booted.size());
    // The writer numbers its lines from 1 and stops after the fifth, so no sixth line and exactly
    // five new lines appear.
    EXPECT_TRUE(written.starts_with("guest writes log line 1 ")) << written.substr(0, 80);
    EXPECT_NE(written.find("guest writes log line 5 "), std::string::npos);
    EXPECT_EQ(written.find("guest writes log line 6 "), std::string::npos);
    EXPECT_EQ(LineCount(m.File("vmware.log")), bootLines + 5);
}

TEST(FakeVmwareSandboxTest, EachSandboxHasATrustedFakeVmrunWithItsOwnState) {
    TSandbox first;
    TSandbox second;
    first.WriteEnvironmentFile();
    second.WriteEnvironmentFile();
    // Each sandbox's environment file names its own fake vmrun and fake bundle, the bundle has an
    // Info.plist, and OpenTrustedProgram accepts the fake.
    const TIniFile ini(first.EnvironmentFilePath());
    EXPECT_EQ(ini.ReadString("vmware", "fusion.vmrun", ""), first.FakeVmrunPath());
    EXPECT_EQ(ini.ReadString("vmware", "fusion.BundleURLPath", ""), first.FakeVmwareBundle());
    EXPECT_TRUE(fs::is_regular_file(first.FakeVmwareBundle() + "/Contents/Info.plist"));
    std::string reason;
    EXPECT_TRUE(OpenTrustedProgram(first.FakeVmrunPath(), reason).IsOpen()) << reason;

    // Without a state folder of its own the fake keeps its state beside its program, as the worker sees it.
    const TTestMachine m = WriteTestMachine(first.Base(), "Win 10");
    // A temporary TFakeVmware built without a state folder starts the machine, and the same
    // program then lists it.
    TFakeVmware(first.FakeVmrunPath()).Start(m.sVmx);
    EXPECT_EQ(RunChild(first.FakeVmrunPath(), {"-T", "Fusion", "list"}).sOutput,
              "Total running VMs: 1\n" + m.sVmx + "\n");
    // The second sandbox's fake lists no machine, so the two sandboxes do not share state.
    EXPECT_EQ(RunChild(second.FakeVmrunPath(), {"-T", "Fusion", "list"}).sOutput, "Total running VMs: 0\n");
}

} // namespace

namespace {

TEST_F(FakeVmrunTest, SlowHostStillAnswersInFull) {
    const TTestMachine m = WriteTestMachine(temp.Path(), "Slow");
    vmware.Start(m.sVmx);
    // The delay is compared in milliseconds below: each answer must wait at least 150 ms.
    vmware.SetAnswerDelay(150);
    const auto t0 = std::chrono::steady_clock::now();
    const TChildResult listed = vmware.Vmrun({"-T", "Fusion", "list"});
    // A lower bound only: the answer waits at least the delay, however busy the machine is.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    // Delayed or not, the answer is complete.
    EXPECT_EQ(listed.sOutput, "Total running VMs: 1\n" + m.sVmx + "\n");
    vmware.SetAnswerDelay(0);
}

} // namespace
