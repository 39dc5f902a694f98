/*
 * Tests how the backup picks files from a machine's bundle folder: the full listing taken before a
 * backup, the files a pattern adds afterwards, and the set copied for a snapshot. It also tests
 * which names count as configuration, and which memory files and lock folders mark a running
 * machine. The fixture makes an empty bundle folder under a temporary path, and Files and Folders
 * fill it with small text files and subfolders. Its SysLog strips the log headers so whole
 * messages can be compared. Full listings come back in byte order, which puts dot-led and
 * upper-case names before lower-case ones.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "worker/backup/VmBundleFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class VmBundleFilesTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // The trailing slash lets names be joined to the folder by plain concatenation.
    const std::string sFolder = state.temp.File("Win 10.vmwarevm/");
    const std::string sVmx = sFolder + "Win 10.vmx";

    void SetUp() override { fs::create_directories(sFolder); }
    void Files(const std::vector<std::string>& names) const {
        for (const std::string& name : names)
            WriteFileText(sFolder + name, "contents of " + name);
    }
    void Folders(const std::vector<std::string>& names) const {
        for (const std::string& name : names)
            fs::create_directories(sFolder + name);
    }
    std::vector<std::string> SysLog() const { return WithoutLogHeaders(::SysLog()); }
};

TEST_F(VmBundleFilesTest, BackupTakesThePlainFilesOfTheTopLevelOnly) {
    Files({"Win 10.vmx", "Win 10.vmxf", "Win 10.nvram", "Win 10.vmsd", "Win 10.vmdk", "Win 10-s001.vmdk",
           "vmware.log", "Info.plist", "Old copy.vmx", "OTHER.VMX", "Notes", ".DS_Store", ".ds_store",
           "stale.lck", "OLD.LCK", "Win 10.metadata", "quick.METADATA", ".hidden.txt"});
    Folders({"Win 10.vmx.lck", "Win 10.vmem.lck", "caches.d", "Applications"});
    Files({"caches.d/inner.log", "Win 10.vmx.lck/M00001.lck"});

    // Only plain files at the top level are kept. Left out are folders and their contents, .lck
    // names in any case, .DS_Store in any case, .metadata in any case, a name without an extension
    // (Notes), and .vmx files other than the machine's own; other hidden files stay.
    const TVMFileList files = EnumerateVMFiles(sVmx);
    EXPECT_EQ(files, (TVMFileList{".hidden.txt", "Info.plist", "Win 10-s001.vmdk", "Win 10.nvram",
                                  "Win 10.vmdk", "Win 10.vmsd", "Win 10.vmx", "Win 10.vmxf", "vmware.log"}));
    // The count matches the nine names kept.
    EXPECT_EQ(SysLog(), std::vector<std::string>{"Enumerated VM package, 9 files."});
}

// The machine's own configuration is the file its path names, however the path is spelled; a name in
// another letter case is another machine's file here. A configuration that cannot be looked at (a link to
// nothing) cannot be told from the machine's own and goes with it, for the copy to judge.
TEST_F(VmBundleFilesTest, OwnConfigurationIsTheFileItsPathNames) {
    Files({"Win 10.vmx", "WIN 10.VMX", "win 10.vmx", "win 10.vmdk"});
    fs::create_symlink(state.temp.File("Gone.vmwarevm/Gone.vmx"), sFolder + "Dangling.vmx");
    fs::create_directory_symlink(sFolder, state.temp.File("Linked.vmwarevm"));
    // A ../ detour, a doubled slash and a linked bundle folder all name the same configuration
    // file, so each gives the same listing.
    for (const std::string& vmx : {sVmx, sFolder + "../Win 10.vmwarevm/Win 10.vmx", sFolder + "/Win 10.vmx",
                                   state.temp.File("Linked.vmwarevm/Win 10.vmx")})
        EXPECT_EQ(EnumerateVMFiles(vmx), (TVMFileList{"Dangling.vmx", "Win 10.vmx", "win 10.vmdk"})) << vmx;
    // Naming the upper-case file makes it the machine's own, and the other two spellings drop out.
    EXPECT_EQ(EnumerateVMFiles(sFolder + "WIN 10.VMX"),
              (TVMFileList{"Dangling.vmx", "WIN 10.VMX", "win 10.vmdk"}));
}

TEST_F(VmBundleFilesTest, PathWithoutFolderOrFolderMissing) {
    // A bare file name with no folder part yields nothing and logs nothing, while a missing folder
    // still logs a count of zero.
    EXPECT_EQ(EnumerateVMFiles("Win 10.vmx"), TVMFileList{});
    EXPECT_EQ(AddNewVMFiles({}, "Win 10.vmx", "*.vmem"), TVMFileList{});
    EXPECT_EQ(SysLog(), std::vector<std::string>{});

    EXPECT_EQ(EnumerateVMFiles(state.temp.File("Gone.vmwarevm/Gone.vmx")), TVMFileList{});
    EXPECT_EQ(SysLog(), std::vector<std::string>{"Enumerated VM package, 0 files."});
}

TEST_F(VmBundleFilesTest, NewFilesAreThoseOfThePatternNotListedBefore) {
    Files({"Win 10.vmem", "Win 10-Snapshot1.vmsn", "Win 10-Snapshot2.vmsn", "Win 10-Snapshot2.vmem",
           "Win 10-Snapshot3.VMSN", "Win 10.vmx"});
    Folders({"Win 10.vmem.lck", "folder.vmsn"});
    const TVMFileList before = {"Win 10.vmx", "WIN 10-SNAPSHOT1.VMSN", "Win 10.vmem"};
    // The pattern is matched as written, and so are the names of the list: another case is another file.
    EXPECT_EQ(AddNewVMFiles(before, sVmx, "*.vmsn"),
              (TVMFileList{"Win 10-Snapshot1.vmsn", "Win 10-Snapshot2.vmsn"}));
    // Win 10.vmem was listed before and the lock folder is not a file, so only the snapshot memory
    // file is new.
    EXPECT_EQ(AddNewVMFiles(before, sVmx, "*.vmem"), TVMFileList{"Win 10-Snapshot2.vmem"});
    // With an empty list, every file the pattern matches is new; the trailing .* takes any
    // extension, so the upper-case .VMSN comes in.
    EXPECT_EQ(AddNewVMFiles({}, sVmx, "*Snapshot?.*"),
              (TVMFileList{"Win 10-Snapshot1.vmsn", "Win 10-Snapshot2.vmem", "Win 10-Snapshot2.vmsn",
                           "Win 10-Snapshot3.VMSN"}));
}

TEST_F(VmBundleFilesTest, SnapshotSetIsTheConfigurationThenTheNewStateFiles) {
    Files({"Win 10.vmx", "Win 10.vmxf", "Win 10.nvram", "Win 10.vmdk", "Win 10.vmem", "vmware.log",
           "Win 10-Snapshot1.vmsn", "Win 10-Snapshot1.vmem"});
    Folders({"Win 10.vmem.lck"});
    const TVMFileList before = EnumerateVMFiles(sVmx);
    ASSERT_EQ(before, (TVMFileList{"Win 10-Snapshot1.vmem", "Win 10-Snapshot1.vmsn", "Win 10.nvram",
                                   "Win 10.vmdk", "Win 10.vmem", "Win 10.vmx", "Win 10.vmxf", "vmware.log"}));

    // The snapshot writes its state files, a delta disk and a descriptor.
    Files({"Win 10-Snapshot2.vmsn", "Win 10-Snapshot2.vmem", "Win 10-000001.vmdk", "Win 10.vmsd"});
    // The bundle's configuration files come first, then the state files added since before. The
    // new delta disk and .vmsd descriptor are not taken, and the Snapshot1 files were already in
    // before.
    const TVMFileList snapshot = enumerateSnapshotFiles(before, sVmx);
    EXPECT_EQ(snapshot, (TVMFileList{"Win 10.nvram", "Win 10.vmx", "Win 10.vmxf", "Win 10-Snapshot2.vmsn",
                                     "Win 10-Snapshot2.vmem"}));
    EXPECT_EQ(SysLog().back(), "Enumerated backup snapshot, 5 files.");
}

TEST(VmFileClassTest, ConfigurationFilesByExtension) {
    const struct {
        std::string name;
        bool config;
    } cases[] = {
        {"Win 10.vmx", true},
        {"/vms/Win 10.vmwarevm/WIN 10.VMX", true},
        {"Win 10.vmxf", true},
        {"Win 10.nvram", true},
        {"Win 10.vmsd", true},
        {"Info.plist", true},
        {"a.b.PList", true},
        {"Win 10.vmdk", false},
        {"Win 10.vmem", false},
        {"Win 10-Snapshot1.vmsn", false},
        {"vmware.log", false},
        {"Win 10.vmx.lck", false},
        {"Win 10.vmx.bak", false},
        {"Win 10.vmxx", false},
        {"vmx", false},
        {"/vms/a.vmx/disk", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPreBackupFile(c.name), c.config) << c.name;
}

TEST(VmFileClassTest, MemoryFileIsLiveWhileItsLockFolderExists) {
    TCoreFixtureState state;
    const std::string folder = state.temp.Path() + "/";
    for (const char* name : {"a.vmem", "b.vmem", "c.VMEM", "d.vmem", "e.vmsn", "f.vmem.lck"})
        WriteFileText(folder + name, "x");
    // The lock is the name as given plus .lck, and must be a folder. e.vmsn has one but is not a
    // memory file, and f.vmem.lck is not one either.
    for (const char* name : {"a.vmem.lck", "c.VMEM.lck", "e.vmsn.lck", "f.vmem.lck.lck", "g.vmem.lck"})
        fs::create_directories(folder + name);
    // A plain file with the lock's name does not make d.vmem live.
    WriteFileText(folder + "d.vmem.lck", "a file, not a lock folder");
    const struct {
        std::string name;
        bool live;
    } cases[] = {
        {"a.vmem", true},
        {"b.vmem", false},
        {"c.VMEM", true},
        {"d.vmem", false},
        {"e.vmsn", false},
        {"f.vmem.lck", false},
        // The memory file itself need not be there; its lock decides.
        {"g.vmem", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMemoryBackedFile(folder + c.name), c.live) << c.name;
}

TEST_F(VmBundleFilesTest, LockOfARunningMachine) {
    Files({"Win 10.vmx", "Win 10.vmdk"});
    // With only files present there is no lock, and a bare name without a folder also gives an
    // empty result.
    EXPECT_EQ(FindMachineLock(sVmx), "");
    EXPECT_EQ(FindMachineLock("Win 10.vmx"), "");
    Folders({"Win 10.vmem.LCK"});
    // The lock folder is found with .LCK in upper case and is returned as its bare name.
    EXPECT_EQ(FindMachineLock(sVmx), "Win 10.vmem.LCK");
    EXPECT_EQ(FindMachineLock(state.temp.File("Gone.vmwarevm/Gone.vmx")), "");
}

} // namespace
