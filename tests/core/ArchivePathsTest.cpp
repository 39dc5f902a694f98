/*
 * Tests three path checks used around the archive. The first asks whether a stored file name is a
 * plain name, or one level under backupSnapshot/, of at most 255 characters. The second asks
 * whether an archive folder lies strictly inside the archive tree of a target volume, with links
 * followed. The third asks whether a path fits the platform's limits on total length and on each
 * part. Each test is a table of inputs with the expected answer.
 */
#include "tests/support/TestSupport.h"

#include "archive/ArchivePaths.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(ArchivePathsTest, StoredFileNames) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"Win 10.vmx", true},
        {"disk-s001.vmdk", true},
        {"backupSnapshot/Win 10.vmsn", true},
        {"..", false},
        {".", false},
        {"", false},
        {"../etc/passwd", false},
        {"/etc/passwd", false},
        {"backupSnapshot/../x", false},
        {"backupSnapshot/", false},
        {"a/b", false},
        {"line\nbreak", false},
        {"backupSnapshot/a/b", false},
        {"-rf", true},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {"backupSnapshot/" + std::string(256, 'n'), false},
    };
    // A leading dash is accepted. Any "." or ".." part, a trailing slash, a newline, a folder
    // other than backupSnapshot or a second folder level is refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeStoredFileName(c.name), c.safe) << c.name;
}

TEST(ArchivePathsTest, ArchiveFoldersMustStayInsideTheTree) {
    TTempDir dir;
    const std::string target = dir.Path() + "/Volume";
    const std::string root = target + "/Tolvane/Archive/";
    fs::create_directories(root + "host/vm");
    fs::create_directories(dir.Path() + "/elsewhere");
    // The link sits inside the tree but points outside it, so a folder reached through it must
    // count as outside.
    fs::create_directory_symlink(dir.Path() + "/elsewhere", root + "host/escape");
    // Short parts, but longer in all than any path the system takes.
    std::string deep;
    // Each part is 99 characters and a slash, so the loop stops at the first multiple of 100 at or
    // above PATH_MAX; with a PATH_MAX of 1024 that is 1100 characters in eleven parts.
    while (deep.size() < PATH_MAX)
        deep += std::string(99, 'd') + "/";
    const struct {
        std::string folder;
        bool inside;
    } cases[] = {
        {root + "host/vm/OnDemand/2024/", true},
        {root + "host/vm", true},
        {root + "host/not-yet-there/", true},
        {root, false},
        {target + "/Tolvane/Archive", false},
        {root + "../Archive/host/", false},
        {root + "host/../../../x/", false},
        {target + "/Other/host/", false},
        {root + "host/escape/vm/", false},
        {"relative/Tolvane/Archive/x/", false},
        {"/", false},
        {root + "host/" + std::string(255, 'n') + "/", true},
        {root + "host/" + std::string(256, 'n') + "/", false},
        {root + "host/" + deep, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsArchiveFolderInTree(c.folder, target), c.inside) << c.folder.substr(0, 300);
    // With an empty target, no folder counts as inside the tree.
    EXPECT_FALSE(IsArchiveFolderInTree(root + "host/vm/", ""));
}

} // namespace

namespace {

// What the system cannot take is damaged, whatever the rest of the path says.
TEST(ArchivePathsTest, PathsWithinThePlatformLimits) {
    std::string longest(PATH_MAX - 1, 'p');
    // A slash every 200 characters keeps each part at 199 characters, so only the total length
    // decides: PATH_MAX - 1 characters fit, one more does not.
    for (size_t i = 0; i < longest.size(); i += 200)
        longest[i] = '/';
    const struct {
        std::string path;
        bool fits;
    } cases[] = {
        {"/Users/me/Virtual Machines/Win 10.vmwarevm/Win 10.vmx", true},
        {"", true},
        {longest, true},
        {longest + "p", false},
        {"/a/" + std::string(NAME_MAX, 'n') + "/b", true},
        {"/a/" + std::string(NAME_MAX + 1, 'n') + "/b", false},
        {std::string(NAME_MAX + 1, 'n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsPlatformPathLimits(c.path), c.fits) << c.path.size();
}

} // namespace
