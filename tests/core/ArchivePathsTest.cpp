#include "tests/support/TestSupport.h"

#include "archive/ArchivePaths.h"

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeStoredFileName(c.name), c.safe) << c.name;
}

TEST(ArchivePathsTest, ArchiveFoldersMustStayInsideTheTree) {
    TTempDir dir;
    const std::string target = dir.Path() + "/Volume";
    const std::string root = target + "/Tolvane/Archive/";
    fs::create_directories(root + "host/vm");
    fs::create_directories(dir.Path() + "/elsewhere");
    fs::create_directory_symlink(dir.Path() + "/elsewhere", root + "host/escape");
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsArchiveFolderInTree(c.folder, target), c.inside) << c.folder;
    EXPECT_FALSE(IsArchiveFolderInTree(root + "host/vm/", ""));
}

} // namespace
