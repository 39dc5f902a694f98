/*
 * Tests TvmdkHeader::Read, which turns a virtual disk file into a TvmdkDiskDescriptor. The file
 * may be a plain text descriptor or a sparse extent with a descriptor area inside it. The fixture
 * writes bytes built by the SampleFormats helpers to one path and reads them back, so each test
 * controls the header fields, the descriptor text and the file size. Tests cover where the
 * embedded area is read from, which headers give nothing, the older sparse format, the text size
 * limit, extent lines and reflow, create types, the deletable flag, parent links and unreadable
 * files, with notices checked where the reader tells the user.
 */
#include "testbed/SampleFormats.h"
#include "tests/support/TestSupport.h"

#include "vmware/vmdkReader.h"

#include <gtest/gtest.h>

namespace {

class VmdkReaderTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // All reads in a test go through this one file, which each ReadBytes call overwrites.
    std::string path = state.temp.File("disk.vmdk");

    TvmdkDiskDescriptor ReadBytes(const std::string& bytes) {
        WriteFileText(path, bytes);
        return TvmdkHeader::Read(path);
    }

    // Only the create type and extents are set here, and the other descriptor fields keep the
    // defaults of TSampleDescriptor.
    static TSampleDescriptor Descriptor(const std::string& createType, std::vector<TSampleExtent> extents) {
        TSampleDescriptor d;
        d.createType = createType;
        d.extents = std::move(extents);
        return d;
    }
};

TEST_F(VmdkReaderTest, SparseDiskWithEmbeddedDescriptor) {
    const std::string text =
        DescriptorText(Descriptor("monolithicSparse", {{"RW", 8388608, "SPARSE", "Mono.vmdk", ""}}));
    const std::string bytes = SparseExtentBytes(8388608, text, std::string(4096, '\x5A'), 20);
    // Byte 512 is the start of sector 1, right after the header, and the test only holds if the
    // helper put the text there.
    ASSERT_EQ(bytes.substr(512, text.size()), text);
    const TvmdkDiskDescriptor d = ReadBytes(bytes);
    ASSERT_TRUE(d.FileExists);
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(d.encoding, "UTF-8");
    // The test never sets CID, ParentCID or the ddb fields, so these values are the defaults
    // DescriptorText writes.
    EXPECT_EQ(d.CID, "fffffffe");
    EXPECT_EQ(d.ParentCID, "ffffffff");
    EXPECT_FALSE(d.isNativeSnapshot);
    EXPECT_EQ(d.createType, dtmonolithicSparse);
    ASSERT_EQ(d.Extent.size(), 1u);
    EXPECT_EQ(d.Extent[0].accessType, wmReadWrite);
    // The extent size is kept as text, not as a number.
    EXPECT_EQ(d.Extent[0].size, "8388608");
    EXPECT_EQ(d.Extent[0].formatType, ftSparse);
    EXPECT_EQ(d.Extent[0].fileName, "Mono.vmdk");
    EXPECT_EQ(d.Extent[0].offset, "");
    EXPECT_EQ(d.ddb.adapterType, "lsilogic");
    EXPECT_EQ(d.ddb.virtualHWVersion, 16);
    EXPECT_EQ(d.ddb.geometry.cylinders, 1044);
    EXPECT_EQ(d.ddb.geometry.heads, 255);
    EXPECT_EQ(d.ddb.geometry.sectors, 63);
    EXPECT_EQ(d.ddb.uuid, "60 00 c2 9f 1a 2b 3c 4d-5e 6f 70 81 92 a3 b4 c5");
    EXPECT_TRUE(d.ddb.deletable);
}

TEST_F(VmdkReaderTest, EmbeddedDescriptorIsReadFromItsAreaOnly) {
    // The area holds sectors 1 to 20 (bytes 512 to 10,751); a line running past it is cut off there, and
    // a last line without a line feed is lost.
    std::string area = "createType=\"monolithicFlat\"\nCID=12345678\n";
    // The padding makes the area exactly 20 × 512 = 10,240 bytes, so "parentCID=" fills its last
    // ten bytes and the value abcdef lies just past it.
    area += std::string(20 * 512 - area.size() - 10, ' ') + "parentCID=";
    TSparseHeader h;
    h.descriptorOffset = 1;
    h.descriptorSize = 20;
    const TvmdkDiskDescriptor d = ReadBytes(SparseHeaderBytes(h) + area + "abcdef\nversion=3\n");
    ASSERT_TRUE(d.FileExists);
    EXPECT_EQ(d.createType, dtmonolithicFlat);
    EXPECT_EQ(d.CID, "12345678");
    // The value abcdef falls outside the area, so ParentCID is empty, and version=3 lies further
    // out, so version stays 0.
    EXPECT_EQ(d.ParentCID, "");
    EXPECT_EQ(d.version, 0);
}

TEST_F(VmdkReaderTest, SparseHeadersWithoutAReadableDescriptorGiveNothing) {
    struct TCase {
        const char* what;
        uint64_t offset;
        uint64_t size;
        size_t fileBytes;
    };
    // Offsets and sizes are counted in 512-byte sectors. Offset 1 with 20 sectors needs 10,752
    // bytes, more than the 4,096 written. An offset of 2^55 sectors times 512 gives 2^64, which
    // overflows. 1,000,000 sectors are far more than the 1 MiB written.
    const TCase cases[] = {
        {"offset 0 (an extent of a split disk)", 0, 20, 20 * 512 + 512},
        {"area past the end", 1, 20, 4096},
        {"offset past the end", 1'000'000, 1, 4096},
        {"offset that overflows", 0x0080'0000'0000'0000ull, 1, 4096},
        {"area beyond the limit", 1, 1'000'000, 1024 * 1024},
        {"size with high bits set", 1, 0xFFFF'FFFF'0000'0014ull, 20 * 512 + 512},
    };
    for (const TCase& c : cases) {
        TSparseHeader h;
        h.descriptorOffset = c.offset;
        h.descriptorSize = c.size;
        std::string bytes = SparseHeaderBytes(h);
        // The rest of the file is filled with line feeds up to the case's size, which must not be
        // smaller than the header.
        bytes += std::string(c.fileBytes - bytes.size(), '\n');
        const TvmdkDiskDescriptor d = ReadBytes(bytes);
        // The low 32 bits of this size are 0x14 = 20 sectors. With offset 1 they need 10,752
        // bytes, exactly the size written, so the area is read.
        if (std::string(c.what) == "size with high bits set") {
            // Only the low 32 bits give the length.
            EXPECT_TRUE(d.FileExists) << c.what;
            continue;
        }
        EXPECT_FALSE(d.FileExists) << c.what;
        EXPECT_TRUE(d.Extent.empty()) << c.what;
    }
    // A header cut to 100 bytes is too short to be read at all.
    EXPECT_FALSE(ReadBytes(SparseHeaderBytes(TSparseHeader()).substr(0, 100)).FileExists);
    // None of these headers makes the reader tell the user anything.
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(VmdkReaderTest, OlderSparseFormatIsOnlyFound) {
    // Even with a 300,000-byte body, a file in the older format is reported as an existing
    // monolithicSparse disk with no extents or CID, and without a notice.
    const TvmdkDiskDescriptor d = ReadBytes(CowdExtentBytes(std::string(300'000, 'x')));
    EXPECT_TRUE(d.FileExists);
    EXPECT_EQ(d.createType, dtmonolithicSparse);
    EXPECT_TRUE(d.Extent.empty());
    EXPECT_TRUE(d.CID.empty());
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(VmdkReaderTest, LargeFileOfUnknownFormatIsToldOnce) {
    const TvmdkDiskDescriptor d =
        ReadBytes(DescriptorText(Descriptor("monolithicFlat", {})) + std::string(300'000, '#'));
    EXPECT_TRUE(d.FileExists);
    EXPECT_TRUE(d.Extent.empty());
    EXPECT_EQ(d.version, 0);
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].second, "Virtual Disk File " + path +
                                           " is in an unknown format. Please contact support and email the "
                                           "support bundle to resolve this.");
}

TEST_F(VmdkReaderTest, TextDescriptorsUpToTheLimitAreRead) {
    const std::string text = "createType=\"custom\"\n";
    // A file of 205,823 bytes is still read as text. One byte more is not, comes back as
    // monolithicSparse, and gives the single notice counted below.
    EXPECT_EQ(ReadBytes(text + std::string(205'823 - text.size(), '\n')).createType, dtcustom);
    EXPECT_EQ(ReadBytes(text + std::string(205'824 - text.size(), '\n')).createType, dtmonolithicSparse);
    EXPECT_EQ(state.notices.size(), 1u);
}

TEST_F(VmdkReaderTest, SplitDiskExtentsKeepNamesWithBlanks) {
    // Names keep their inner blanks, even two in a row, and RDONLY maps to wmReadOnly.
    const TvmdkDiskDescriptor d = ReadBytes(DescriptorText(
        Descriptor("TwoGbMaxExtentSparse", {{"RW", 4192256, "SPARSE", "My Disk-s001.vmdk", ""},
                                            {"RW", 4192256, "SPARSE", "My Disk-s002.vmdk", ""},
                                            {"RDONLY", 2048, "SPARSE", "My  Disk-s003.vmdk", ""}})));
    EXPECT_EQ(d.createType, dt2GbMaxExtentSparse);
    ASSERT_EQ(d.Extent.size(), 3u);
    EXPECT_EQ(d.Extent[0].fileName, "My Disk-s001.vmdk");
    EXPECT_EQ(d.Extent[1].fileName, "My Disk-s002.vmdk");
    EXPECT_EQ(d.Extent[2].fileName, "My  Disk-s003.vmdk");
    EXPECT_EQ(d.Extent[2].accessType, wmReadOnly);
    EXPECT_EQ(d.Extent[2].size, "2048");
    for (const TDiskExtent& e : d.Extent) {
        EXPECT_EQ(e.formatType, ftSparse);
        EXPECT_EQ(e.offset, "");
    }
}

TEST_F(VmdkReaderTest, ExtentLinesAsWritten) {
    struct TCase {
        const char* line;
        TAccessMode mode;
        const char* size;
        TformatType type;
        const char* name;
        const char* offset;
    };
    // A number after the name is the offset. Blanks around the line are ignored, an unknown type
    // word gives ftUnknown, and a name whose quote never closes runs to the end of the line.
    const TCase cases[] = {
        {"RW 8192 FLAT \"Disk-flat.vmdk\" 0", wmReadWrite, "8192", ftFlat, "Disk-flat.vmdk", "0"},
        {"  NOACCESS 63 VMFSRDM \"raw.vmdk\"   2048  ", wmNoAccess, "63", ftVmfsRDM, "raw.vmdk", "2048"},
        // Without a blank after the type, the type is taken for the name.
        {"RDONLY 100 ZERO", wmReadOnly, "100", ftUnknown, "ZERO", ""},
        {"RW 100 weird \"x.vmdk\"", wmReadWrite, "100", ftUnknown, "x.vmdk", ""},
        {"RW 100 V2I \"no closing", wmReadWrite, "100", ftV2I, "no closing", ""},
        {"RW 1 FLAT \"/dev/disk0\" 409640", wmReadWrite, "1", ftFlat, "/dev/disk0", "409640"},
        // A name holds "=" and blanks as written.
        {"RW 4 SPARSE \"a = b.vmdk\"", wmReadWrite, "4", ftSparse, "a = b.vmdk", ""},
    };
    for (const TCase& c : cases) {
        const TvmdkDiskDescriptor d = ReadBytes(std::string("version=1\n") + c.line + "\n");
        ASSERT_EQ(d.Extent.size(), 1u) << c.line;
        EXPECT_EQ(d.Extent[0].accessType, c.mode) << c.line;
        EXPECT_EQ(d.Extent[0].size, c.size) << c.line;
        EXPECT_EQ(d.Extent[0].formatType, c.type) << c.line;
        EXPECT_EQ(d.Extent[0].fileName, c.name) << c.line;
        EXPECT_EQ(d.Extent[0].offset, c.offset) << c.line;
    }
    // Only the upper-case words with a blank start an extent line.
    EXPECT_TRUE(ReadBytes("rw 1 FLAT \"x\"\nRW\n").Extent.empty());
    // A key named like an access word is a key, however many blanks stand before its "=".
    const TvmdkDiskDescriptor keys = ReadBytes("RW = 1\nRDONLY   =\"x\"\nversion = 2\n");
    EXPECT_TRUE(keys.Extent.empty());
    // The key lines are still read normally, so version 2 comes through.
    EXPECT_EQ(keys.version, 2);
}

TEST_F(VmdkReaderTest, ReflowTurnsExtentLinesIntoKeys) {
    std::vector<std::string> lines{"  version=1", "RW 8192 SPARSE \"disk-s001.vmdk\"",
                                   "RW 16 FLAT \"f.vmdk\" 0"};
    ReflowExtents(lines);
    // Each extent line becomes numbered extentN keys with quoted values, counted from 0, and an
    // offset key appears only when the line has one. Other lines lose their leading blanks.
    EXPECT_EQ(lines, (std::vector<std::string>{"version=1", "extent0.mode=\"RW\"",
                                               "extent0.sectorSize=\"8192\"", "extent0.formatType=\"SPARSE\"",
                                               "extent0.fileName=\"disk-s001.vmdk\"", "extent1.mode=\"RW\"",
                                               "extent1.sectorSize=\"16\"", "extent1.formatType=\"FLAT\"",
                                               "extent1.fileName=\"f.vmdk\"", "extent1.offset=\"0\""}));
}

TEST_F(VmdkReaderTest, CreateTypes) {
    // Names are trimmed and compared without regard to case. An empty name or a word that is not a
    // full type name gives dtUnknown.
    const std::pair<const char*, TDiskCreateType> cases[] = {
        {"monolithicSparse", dtmonolithicSparse},
        {" 2GbMaxExtentFlat ", dt2GbMaxExtentFlat},
        {"TWOGBMAXEXTENTFLAT", dt2GbMaxExtentFlat},
        {"streamOptimized", dtstreamOptimized},
        {"vmfsPassthroughRawDeviceMap", dtvmfsPassthroughRawDeviceMap},
        {"vmfsThick", dtvmfsThick},
        {"", dtUnknown},
        {"sparse", dtUnknown},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(createTypefromcode(text), expected) << text;
}

TEST_F(VmdkReaderTest, DeletableIsTrueUnlessSaidOtherwise) {
    TSampleDescriptor d = Descriptor("monolithicFlat", {});
    // A descriptor that never sets deletable reads as true. Only "false" turns it off, and "TRUE"
    // shows that case does not matter.
    EXPECT_TRUE(ReadBytes(DescriptorText(d)).ddb.deletable);
    d.deletable = "false";
    EXPECT_FALSE(ReadBytes(DescriptorText(d)).ddb.deletable);
    d.deletable = "TRUE";
    EXPECT_TRUE(ReadBytes(DescriptorText(d)).ddb.deletable);
}

TEST_F(VmdkReaderTest, DeltaDiskNamesItsParent) {
    TSampleDescriptor d = Descriptor("monolithicSparse", {{"RW", 8388608, "SPARSE", "Disk-000001.vmdk", ""}});
    d.parentCid = "a1b2c3d4";
    d.parentFileNameHint = "Disk.vmdk";
    // The parent's CID and name hint are read from the descriptor embedded in the sparse extent.
    const TvmdkDiskDescriptor r = ReadBytes(SparseExtentBytes(8388608, DescriptorText(d), ""));
    EXPECT_EQ(r.ParentCID, "a1b2c3d4");
    EXPECT_EQ(r.parentFileNameHint, "Disk.vmdk");
}

TEST_F(VmdkReaderTest, FilesThatCannotBeReadGiveNothing) {
    // A missing file, a folder and an endless device all give FileExists false.
    EXPECT_FALSE(TvmdkHeader::Read(state.temp.File("missing.vmdk")).FileExists);
    EXPECT_FALSE(TvmdkHeader::Read(state.temp.Path()).FileExists);
    EXPECT_FALSE(TvmdkHeader::Read("/dev/zero").FileExists);
    // An empty file is a text descriptor without keys.
    const TvmdkDiskDescriptor empty = ReadBytes("");
    EXPECT_TRUE(empty.FileExists);
    EXPECT_EQ(empty.createType, dtUnknown);
}

} // namespace
