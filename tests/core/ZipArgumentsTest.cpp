/*
 * Tests how zip and unzip arguments are built and how unzip's short listing is parsed, using
 * tables and the real /usr/bin/zip and /usr/bin/unzip. Member names have their wildcard characters
 * and backslashes escaped. Relative archive names get a ./ prefix. For unzip, the wildcard
 * characters of an archive's file name are put in brackets. Tests that call runUnZip or
 * ListZipMembers set sUnzipPath first, and ListZipMembers gives no listing when it is empty.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ToolWrappers.h"
#include "shell/ZipArguments.h"
#include "shell/ZipListing.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A leading - is escaped only in the unzip member form, and a - after a slash is left alone. Unzip
// archive names change only when the file name holds a wildcard: then [ * ? go in brackets and
// backslashes are doubled, so "p\\q.zip" keeps one backslash while "p\\q[1].zip" gets two, and a
// bracketed directory part stays as written.
TEST(ZipArgumentsTest, NamesAreEscapedForEachPlace) {
    const struct {
        const char* name;
        const char* listEntry;
        const char* member;
    } names[] = {{"disk.vmdk", "disk.vmdk", "disk.vmdk"},
                 {"-d.vmdk", "-d.vmdk", "\\-d.vmdk"},
                 {"a[1]*?.vmdk", "a\\[1]\\*\\?.vmdk", "a\\[1]\\*\\?.vmdk"},
                 {"back\\slash", "back\\\\slash", "back\\\\slash"},
                 {"backupSnapshot/-x", "backupSnapshot/-x", "backupSnapshot/-x"}};
    for (const auto& c : names) {
        EXPECT_EQ(ZipListEntry(c.name), c.listEntry) << c.name;
        EXPECT_EQ(UnzipMemberArgument(c.name), c.member) << c.name;
    }
    const struct {
        const char* zip;
        const char* forZip;
        const char* forUnzip;
    } zips[] = {{"Win 10.zip", "./Win 10.zip", "./Win 10.zip"},
                {"-x.zip", "./-x.zip", "./-x.zip"},
                {"a[1]*?.zip", "./a[1]*?.zip", "./a[[]1][*][?].zip"},
                {"p\\q.zip", "./p\\q.zip", "./p\\q.zip"},
                {"p\\q[1].zip", "./p\\q[1].zip", "./p\\\\q[[]1].zip"},
                {"/dir [1]/a.zip", "/dir [1]/a.zip", "/dir [1]/a.zip"},
                {"/dir [1]/a*.zip", "/dir [1]/a*.zip", "/dir [1]/a[*].zip"}};
    for (const auto& c : zips) {
        EXPECT_EQ(ZipArchiveArgument(c.zip), c.forZip) << c.zip;
        EXPECT_EQ(UnzipArchiveArgument(c.zip), c.forUnzip) << c.zip;
    }
}

// Two zips differ only in brackets against plain characters, and a1.zip is then replaced by a
// non-zip. Extracting -d[1].txt from a[1].zip works only if both arguments are taken literally.
TEST(ZipArgumentsTest, UnzipTakesTheNamedZipAndMemberBesideTheirLookalikes) {
    TTempDir dir;
    const std::string source = dir.File("source [1]");
    fs::create_directories(source);
    for (const char* name : {"-d[1].txt", "-d1.txt", "xd1.txt"})
        WriteFileText(source + "/" + name, std::string("content of ") + name);
    std::string out;
    for (const char* zip : {"a[1].zip", "a1.zip"})
        ASSERT_EQ(TShell::RunTask(
                      "/usr/bin/zip", source,
                      {"-q", "-nw", ZipArchiveArgument(zip), "--", "-d[1].txt", "-d1.txt", "xd1.txt"}, out),
                  0);
    // The originals are removed, so any extracted file can only come from the archive.
    fs::remove(source + "/-d[1].txt");
    fs::remove(source + "/-d1.txt");
    fs::remove(source + "/a1.zip");
    WriteFileText(source + "/a1.zip", "a decoy, not a zip");

    sUnzipPath = "/usr/bin/unzip";
    EXPECT_EQ(runUnZip("-d[1].txt", source + "/a[1].zip", source, {"-o", "-q"}), 0);
    EXPECT_EQ(ReadFileText(source + "/-d[1].txt"), "content of -d[1].txt");
    // -d1.txt would appear if [1] had matched as a pattern, and [1].txt if -d had been taken as
    // unzip's option.
    EXPECT_FALSE(fs::exists(source + "/-d1.txt"));
    EXPECT_FALSE(fs::exists(source + "/[1].txt"));
}

// A member line needs a numeric size and a name after the timestamp. Only one blank separates
// them, so two blanks before lead.vmdk leave " lead.vmdk " with its outer blanks. Sizes above 32
// bits are read whole.
TEST(ZipListingTest, LinesOfTheShortListing) {
    const struct {
        const char* line;
        const char* name; // nullptr: not a member line
        uint64_t size;
    } cases[] = {
        {"-rw-r--r--  3.0 unx     1234 tx defN 20240310.233100 Win 10.tvx", "Win 10.tvx", 1234},
        {"-rw-r--r--  3.0 unx 5368709120 bx defN 20240310.233100  lead.vmdk ", " lead.vmdk ", 5368709120ull},
        {"drwxr-xr-x  3.0 unx        0 bx stor 20240310.233100 backupSnapshot/", "backupSnapshot/", 0},
        {"Archive:  ./Win 10.zip", nullptr, 0},
        {"Zip file size: 327 bytes, number of entries: 2", nullptr, 0},
        {"2 files, 5 bytes uncompressed, 5 bytes compressed:  0.0%", nullptr, 0},
        {"-rw-r--r--  3.0 unx     1234 tx defN 20240310.233100 ", nullptr, 0},
        {"-rw-r--r--  3.0 unx     12x4 tx defN 20240310.233100 a", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        std::string name;
        uint64_t size = 0;
        ASSERT_EQ(ParseZipListingLine(c.line, name, size), c.name != nullptr) << c.line;
        if (!c.name)
            continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(size, c.size);
    }
}

TEST(ZipListingTest, MembersOfARealZip) {
    TTempDir dir;
    WriteFileText(dir.File("a b.vmdk"), "12345");
    fs::create_directories(dir.File("backupSnapshot"));
    WriteFileText(dir.File("backupSnapshot/-x[1].vmem"), "");
    std::string out;
    // Directory entries such as backupSnapshot/ appear in neither files nor others.
    ASSERT_EQ(TShell::RunTask("/usr/bin/zip", dir.Path(), {"-q", "-r", "./t [1].zip", "."}, out), 0);
    // Stored as links (-y): what unzip would make a link is listed apart from the files.
    fs::create_symlink("/etc", dir.File("link"));
    ASSERT_EQ(
        TShell::RunTask("/usr/bin/zip", dir.Path(), {"-q", "-y", "./links.zip", "link", "a b.vmdk"}, out), 0);
    sUnzipPath = "/usr/bin/unzip";
    const std::optional<TZipListing> listing = ListZipMembers(dir.Path(), "t [1].zip");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->files, (TZipMembers{{"a b.vmdk", 5}, {"backupSnapshot/-x[1].vmem", 0}}));
    EXPECT_TRUE(listing->others.empty());
    const std::optional<TZipListing> links = ListZipMembers(dir.Path(), "links.zip");
    ASSERT_TRUE(links);
    EXPECT_EQ(links->files, (TZipMembers{{"a b.vmdk", 5}}));
    EXPECT_EQ(links->others, std::vector<std::string>{"link"});
    // A missing archive and an empty sUnzipPath both give no listing.
    EXPECT_FALSE(ListZipMembers(dir.Path(), "missing.zip"));
    sUnzipPath.clear();
    EXPECT_FALSE(ListZipMembers(dir.Path(), "t [1].zip"));
}

} // namespace
