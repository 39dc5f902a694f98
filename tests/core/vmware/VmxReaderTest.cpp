/*
 * Exercises TvmxHardware::Read, which turns a machine's key-value configuration file into a
 * TvmxHardwareData record, and TvmxHardware::VMPackageSize. Each test writes a configuration,
 * either as raw text through the fixture's ReadText or through a TSampleMachine that writes a
 * whole machine folder, then reads it back and checks the record. The checks cover defaults for
 * absent or unparsable values, storage adapters and their device slots, guest codes, encrypted
 * machines and out-of-range numbers. The fixture's TCoreFixtureState supplies the temporary folder
 * that the tests write into.
 */
#include "testbed/SampleMachine.h"
#include "tests/support/TestSupport.h"

#include "util/FileSystem.h"
#include "vmware/vmxReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The fixture's ReadText writes the given text to machine.vmx in the temporary folder and reads it
// back, so one test can read several texts in turn.
class VmxReaderTest : public ::testing::Test {
protected:
    TCoreFixtureState state;

    // Every call uses the same path, so a later call replaces the earlier file's content before
    // reading.
    TvmxHardwareData ReadText(const std::string& text) {
        const std::string path = state.temp.File("machine.vmx");
        WriteFileText(path, text);
        return TvmxHardware::Read(path);
    }
};

TEST_F(VmxReaderTest, MissingFileGivesAnEmptyRecord) {
    // Reading a path that does not exist yields the default record: no config path, no adapters,
    // and an empty guest code rather than any placeholder code.
    const TvmxHardwareData vm = TvmxHardware::Read(state.temp.File("none.vmx"));
    EXPECT_FALSE(vm.FileExists);
    EXPECT_TRUE(vm.Config.empty());
    EXPECT_TRUE(vm.diskSystem.empty());
    EXPECT_TRUE(vm.guestOS.code.empty());
    // A folder is not a configuration file either, so reading the temporary folder itself also
    // reports no file.
    EXPECT_FALSE(TvmxHardware::Read(state.temp.Path()).FileExists);
}

// Round trip of a standard sample machine with some settings changed; the path that Write returns
// is what Read reports as Config.
TEST_F(VmxReaderTest, SampleMachineReadsBackItsSettings) {
    TSampleMachine sample = StandardSampleMachine("Office PC");
    sample.memSize = 4096;
    sample.numvcpus = 4;
    // The annotation is compared byte for byte after reading, so the reader must hand it back
    // exactly as written, without unescaping it.
    sample.annotation = "first|0Asecond";
    sample.suspended = true;
    sample.cleanShutdown = false;
    sample.extraVmx = {{"rollingTier0.live", "TRUE"}};
    const std::string vmx = sample.Write(state.temp.Path());
    const TvmxHardwareData vm = TvmxHardware::Read(vmx);
    ASSERT_TRUE(vm.FileExists);
    EXPECT_EQ(vm.Config, vmx);
    EXPECT_EQ(vm.Encoding, "UTF-8");
    EXPECT_EQ(vm.DisplayName, "Office PC");
    EXPECT_EQ(vm.ConfigVersion, 8);
    EXPECT_EQ(vm.VirtualHWVersion, 16);
    EXPECT_EQ(vm.memSize, 4096);
    EXPECT_EQ(vm.numvcpus, 4);
    // These file names are expected as written in the file, not resolved against the machine's
    // folder.
    EXPECT_EQ(vm.nvRAM, "Office PC.nvram");
    EXPECT_EQ(vm.extendedConfigFile, "Office PC.vmxf");
    EXPECT_EQ(vm.checkpointvmState, "Office PC.vmss");
    EXPECT_EQ(vm.annotation, "first|0Asecond");
    EXPECT_EQ(vm.UUIDBios, sample.uuidBios);
    EXPECT_FALSE(vm.cleanShutdown);
    EXPECT_FALSE(vm.encrypted);
    // With the extra rolling-tier key present, autoProtect reads true here; the encrypted test
    // below expects false even with that key.
    EXPECT_TRUE(vm.autoProtect);
    EXPECT_EQ(vm.guestOS.description, "Windows 10 x64");
    EXPECT_EQ(vm.powerType.powerOn, vmxSoft);
}

// Keys that are absent, or whose value is not a number, read as zero or false: memsize "abc" gives
// 0 rather than an error, and an absent guestOS gives osrUnknown with an empty description.
TEST_F(VmxReaderTest, MissingValuesReadAsZeroAndFalse) {
    const TvmxHardwareData vm = ReadText("displayName = \"Bare\"\nmemsize = \"abc\"\n");
    ASSERT_TRUE(vm.FileExists);
    EXPECT_EQ(vm.memSize, 0);
    EXPECT_EQ(vm.numvcpus, 0);
    EXPECT_FALSE(vm.autoProtect);
    EXPECT_FALSE(vm.cleanShutdown);
    EXPECT_TRUE(vm.diskSystem.empty());
    EXPECT_EQ(vm.guestOS.Release, osrUnknown);
    EXPECT_EQ(vm.guestOS.description, "");
}

// Devices are placed by the number after the colon, so a device at 3 makes the list four long. The
// slots in between are filled with defaults (not present, disk type, no file name), yet each has
// its ID set to its own index.
TEST_F(VmxReaderTest, DevicesZeroAndThreeGiveFourEntries) {
    const TvmxHardwareData vm = ReadText("scsi0.present = \"TRUE\"\nscsi0.virtualDev = \"lsilogic\"\n"
                                         "scsi0:0.present = \"TRUE\"\nscsi0:0.fileName = \"a.vmdk\"\n"
                                         "scsi0:3.present = \"TRUE\"\nscsi0:3.fileName = \"b.vmdk\"\n");
    ASSERT_EQ(vm.diskSystem.size(), 1u);
    const TStorageAdapter& scsi = vm.diskSystem[0];
    EXPECT_TRUE(scsi.present);
    EXPECT_EQ(scsi.adapterType, atSCSI);
    EXPECT_EQ(scsi.virtualDev, "lsilogic");
    ASSERT_EQ(scsi.Device.size(), 4u);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(scsi.Device[m].ID, m);
    EXPECT_EQ(scsi.Device[0].fileName, "a.vmdk");
    EXPECT_EQ(scsi.Device[3].fileName, "b.vmdk");
    for (int m : {1, 2}) {
        EXPECT_FALSE(scsi.Device[m].present);
        EXPECT_EQ(scsi.Device[m].deviceType, bdtDisk);
        EXPECT_TRUE(scsi.Device[m].fileName.empty());
    }
}

// Adapters are ordered by kind (IDE, then SCSI, then SATA) and by channel within a kind. The NVMe
// disk adds no entry, so the four entries come from ide0, scsi0, scsi1 and sata0, with scsi0
// present only as a filler.
TEST_F(VmxReaderTest, AdaptersComeIdeThenScsiThenSata) {
    TSampleMachine sample("Order");
    TSampleDisk disk;
    disk.kind = sdkMonolithicSparse;
    for (const char* node : {"sata0:0", "scsi1:0", "ide0:1", "nvme0:0"}) {
        disk.node = node;
        disk.fileName = std::string(node).substr(0, 4) + ".vmdk";
        sample.disks.push_back(disk);
    }
    const TvmxHardwareData vm = TvmxHardware::Read(sample.Write(state.temp.Path()));
    ASSERT_EQ(vm.diskSystem.size(), 4u);
    EXPECT_EQ(vm.diskSystem[0].adapterType, atIDE);
    EXPECT_EQ(vm.diskSystem[0].virtualDev, "ATAPI");
    EXPECT_EQ(vm.diskSystem[0].Device.size(), 2u);
    EXPECT_EQ(vm.diskSystem[0].Device[1].fileName, "ide0.vmdk");
    EXPECT_EQ(vm.diskSystem[1].adapterType, atSCSI);
    // A gap in channel numbers is filled: scsi0 stands before scsi1, not present and with no
    // devices.
    EXPECT_EQ(vm.diskSystem[1].channel, 0);
    EXPECT_FALSE(vm.diskSystem[1].present);
    EXPECT_TRUE(vm.diskSystem[1].Device.empty());
    EXPECT_EQ(vm.diskSystem[2].adapterType, atSCSI);
    EXPECT_EQ(vm.diskSystem[2].channel, 1);
    EXPECT_EQ(vm.diskSystem[2].Device[0].fileName, "scsi.vmdk");
    EXPECT_EQ(vm.diskSystem[3].adapterType, atSATA);
    EXPECT_EQ(vm.diskSystem[3].virtualDev, "ahci");
    EXPECT_TRUE(vm.diskSystem[3].present);
    EXPECT_EQ(vm.diskSystem[3].Device[0].fileName, "sata.vmdk");
}

// The device type comes from each device's type value: both CD types map to bdtCdrom and RawDisk
// maps to bdtRawDisk. startConnected reads false for the ISO and true for the other two.
TEST_F(VmxReaderTest, CdImagesAndRawDisksAreTold) {
    TSampleMachine sample("Devices");
    sample.devices = {{"sata0:1", "cdrom-image", "/isos/install.iso", true, false},
                      {"ide1:0", "atapi-cdrom", "auto detect", true, true},
                      {"sata0:2", "RawDisk", "Boot Camp.vmdk", true, false}};
    const TvmxHardwareData vm = TvmxHardware::Read(sample.Write(state.temp.Path()));
    // ide1 brings an empty ide0 before it, so the ATAPI drive sits at index 1 and the SATA adapter
    // at index 2, whose slot 0 is a default filler.
    ASSERT_EQ(vm.diskSystem.size(), 3u);
    const TBlockDevice& atapi = vm.diskSystem[1].Device[0];
    EXPECT_EQ(atapi.deviceType, bdtCdrom);
    EXPECT_TRUE(atapi.startConnected);
    const TBlockDevice& iso = vm.diskSystem[2].Device[1];
    EXPECT_EQ(iso.deviceType, bdtCdrom);
    EXPECT_FALSE(iso.startConnected);
    EXPECT_EQ(iso.fileName, "/isos/install.iso");
    const TBlockDevice& raw = vm.diskSystem[2].Device[2];
    EXPECT_EQ(raw.deviceType, bdtRawDisk);
    EXPECT_TRUE(raw.startConnected);
    EXPECT_EQ(raw.fileName, "Boot Camp.vmdk");
}

// Once the file holds an encryption key safe, only the display name is taken from it: no adapters
// are read, and the guest code is set to unknown with no description.
TEST_F(VmxReaderTest, EncryptedMachineShowsOnlyItsName) {
    TSampleMachine sample = StandardSampleMachine("Secret");
    sample.encrypted = true;
    TvmxHardwareData vm = TvmxHardware::Read(sample.Write(state.temp.Path()));
    EXPECT_TRUE(vm.encrypted);
    EXPECT_EQ(vm.DisplayName, "Secret");
    EXPECT_TRUE(vm.cleanShutdown);
    EXPECT_TRUE(vm.diskSystem.empty());
    // Unlike a file with no guestOS key, where the code is empty, an encrypted machine reports the
    // code "unknown".
    EXPECT_EQ(vm.guestOS.code, "unknown");
    EXPECT_TRUE(vm.guestOS.description.empty());

    // Settings written beside the key safe are not taken either.
    vm = ReadText("displayName = \"Mixed\"\nencryption.keySafe = \"vmware:key\"\nmemsize = \"1024\"\n"
                  "scsi0:0.present = \"TRUE\"\nrollingTier0.live = \"TRUE\"\nnvram = \"x.nvram\"\n");
    EXPECT_TRUE(vm.encrypted);
    EXPECT_EQ(vm.memSize, 0);
    EXPECT_TRUE(vm.nvRAM.empty());
    EXPECT_TRUE(vm.diskSystem.empty());
    EXPECT_FALSE(vm.autoProtect);

    // An empty key-safe value does not count as encryption.
    EXPECT_FALSE(ReadText("encryption.keySafe = \"\"\n").encrypted);
}

// Guest codes are matched after trimming blanks and ignoring letter case, and each maps to a
// description, family, bitness, release and type. A code not in the table, and an empty one, both
// fall back to other, 32-bit and unknown, with no description.
TEST_F(VmxReaderTest, GuestCodes) {
    struct TCase {
        const char* value;
        const char* description;
        TGuestOSFamily family;
        TGuestOSBitness bitness;
        TGuestOSRelease release;
        TGuestOSType type;
    };
    const TCase cases[] = {
        {"  WINDOWS9-64 ", "Windows 10 x64", osfWindows, osb64bits, osrWindows10, ostWindows10},
        {"freebsd-64", "FreeBSD 64-bit", osfOther, osb64bits, osrFreeBSD, ostFreeBSD},
        {"winhyperv", "Windows Hyper-V", osfWindows, osb64bits, osrHyperV, ostWindows2012},
        {"vmkernel6", "VMware ESXi 6", osfESX, osb64bits, osrESX6, ostESX},
        {"darwin17-64", "macOS High Sierra (10.13)", osfMacOSX, osb64bits, osrMacOSX113, ostmacOSHighSierra},
        {"ubuntu", "Ubuntu", osfLinux, osb32bits, osrLinuxUbuntu, ostLinuxUbuntu},
        {"winxppro", "Windows XP Professional", osfWindows, osb32bits, osrWindowsXPPro, ostWindowsXP},
        {"solaris9", "Solaris 9", osfSolaris, osb32bits, osrSolaris9, ostSolaris},
        {"netware6", "Novell NetWare 6", osfNetware, osb32bits, osrNovellNetWare6, ostNovellNetWare},
        {"windows11-64", "", osfOther, osb32bits, osrUnknown, ostUnknown},
        {"", "", osfOther, osb32bits, osrUnknown, ostUnknown},
    };
    for (const TCase& c : cases) {
        const TGuestOS os = ReadText(std::string("guestOS = \"") + c.value + "\"\n").guestOS;
        EXPECT_EQ(os.description, c.description) << c.value;
        EXPECT_EQ(os.Family, c.family) << c.value;
        EXPECT_EQ(os.Bitness, c.bitness) << c.value;
        EXPECT_EQ(os.Release, c.release) << c.value;
        EXPECT_EQ(os.OSType, c.type) << c.value;
    }
    // The stored code itself is kept trimmed and lower-cased.
    EXPECT_EQ(ReadText("guestOS = \" Ubuntu-64 \"\n").guestOS.code, "ubuntu-64");
}

// Adapter and device numbers beyond some bound are skipped instead of sizing the lists to them.
// Only scsi0 with its one device remains, and sata99 is dropped as well.
TEST_F(VmxReaderTest, HugeAdapterAndDeviceNumbersAreNotAllocated) {
    const TvmxHardwareData vm =
        ReadText("scsi0:0.present = \"TRUE\"\nscsi2000000000:0.present = \"TRUE\"\n"
                 "scsi0:2000000000.present = \"TRUE\"\nsata99:1.present = \"TRUE\"\n");
    ASSERT_EQ(vm.diskSystem.size(), 1u);
    EXPECT_EQ(vm.diskSystem[0].Device.size(), 1u);
}

// VMPackageSize sums the entries directly inside the configuration's folder: regular files count
// by their size, and a sub-folder counts by the size of its own directory entry rather than by its
// content.
TEST_F(VmxReaderTest, PackageSizeSumsTheBundleOneLevelDeep) {
    const std::string folder = state.temp.File("Sized.vmwarevm");
    std::filesystem::create_directories(folder + "/sub");
    WriteFileText(folder + "/Sized.vmx", std::string(1000, 'a'));
    WriteFileText(folder + "/disk.vmdk", std::string(5000, 'b'));
    WriteFileText(folder + "/sub/deep.bin", std::string(100000, 'c'));
    // A sub-folder counts with the size of its own entry.
    const auto folderEntry = static_cast<uint64_t>(getFileSize(folder + "/sub"));
    EXPECT_EQ(TvmxHardware::VMPackageSize(folder + "/Sized.vmx"), 6000 + folderEntry);
    // A bare file name, a file in the root folder and a folder that does not exist all give zero.
    EXPECT_EQ(TvmxHardware::VMPackageSize("Sized.vmx"), 0u);
    EXPECT_EQ(TvmxHardware::VMPackageSize("/Sized.vmx"), 0u);
    EXPECT_EQ(TvmxHardware::VMPackageSize(state.temp.File("missing/x.vmx")), 0u);
}

} // namespace
