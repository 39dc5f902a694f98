/*
 * Tests WriteFileAtomically and CreateUniqueFileBeside. A write must replace the target whole and
 * keep the mode an existing file had. A link at the target must be replaced, not written through.
 * On failure the old contents must stay, with no temporary file left behind. Entries and ModeOf
 * let each test check the folder listing and permission bits afterwards, and TFileIoSeam lets one
 * test make writes fail partway.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UndeletableFile.h"

#include "util/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Entries(const std::string& sFolder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(sFolder))
        names.insert(entry.path().filename().string());
    return names;
}

// Uses lstat, so for a link it reports the link's own bits; 07777 keeps the permission, setuid,
// setgid and sticky bits, and a failed lstat leaves the zeroed struct and gives 0.
mode_t ModeOf(const std::string& sPath) {
    struct stat st {};
    ::lstat(sPath.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    TTempDir dir;
    const std::string path = dir.File("schedules.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "first\n"));
    EXPECT_EQ(ReadFileText(path), "first\n");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomically(path, "second\n"));
    EXPECT_EQ(ReadFileText(path), "second\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    // Only the target remains, so no temporary file was left beside it.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"schedules.ini"});
}

TEST(AtomicFileTest, LinkAtTheTargetIsReplacedAndItsTargetLeftAlone) {
    TTempDir dir;
    WriteFileText(dir.File("victim"), "keep");
    fs::create_symlink(dir.File("victim"), dir.File("job.metadata"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("job.metadata"), "new"));
    EXPECT_FALSE(fs::is_symlink(dir.File("job.metadata")));
    EXPECT_EQ(ReadFileText(dir.File("job.metadata")), "new");
    EXPECT_EQ(ReadFileText(dir.File("victim")), "keep");
}

TEST(AtomicFileTest, TemporaryFilesGetFreshNamesBesideTheTarget) {
    TTempDir dir;
    const std::string path = dir.File("secret.key");
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string temp;
        const TFileDescriptor fd = CreateUniqueFileBeside(path, 0600, temp);
        ASSERT_TRUE(fd.IsOpen());
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(path).parent_path());
        EXPECT_TRUE(temp.starts_with(path + ".")) << temp;
        EXPECT_EQ(ModeOf(temp), 0600u);
        names.insert(temp);
    }
    // The target itself is never created, so the folder holds exactly the twenty temporary files,
    // all under distinct names.
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(Entries(dir.Path()).size(), 20u);
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldFileAndLeavesNothing) {
    TTempDir dir;
    const std::string folder = dir.File("archive");
    fs::create_directories(folder);
    const std::string path = folder + "/job.metadata";
    WriteFileText(path, "old");
    {
        // Marks the folder so nothing in it can be created, renamed or removed; where the flag
        // cannot be set, the test is skipped.
        TUndeletableFile frozen(folder);
        REQUIRE_OR_SKIP(frozen.Set(), cNeedsImmutableFlag);
        EXPECT_FALSE(WriteFileAtomically(path, "new"));
    }
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"job.metadata"});
    // A write into a folder that does not exist must fail as well.
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/x.ini"), "x"));
}

// A disk that fills up part of the way through the new contents: the old file stays whole, the half
// written one goes, and the caller learns the disk's answer, not how the clean-up went.
TEST(AtomicFileTest, DiskThatFillsUpMidwayKeepsTheOldFileAndSaysWhy) {
    TTempDir dir;
    const std::string path = dir.File("job.metadata");
    WriteFileText(path, "old");
    TFileIoSeam seam;
    // The first call writes at most 4 bytes, and any call made once the file offset is past 0
    // fails with ENOSPC; for "new contents" that is "new " and then a failure on the second call.
    seam.write = [](int fd, const void* p, size_t n) -> ssize_t {
        if (::lseek(fd, 0, SEEK_CUR) > 0) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, p, std::min<size_t>(n, 4));
    };
    // Cleared first, so the check below can only see an ENOSPC set during this write and kept
    // through the clean-up after it.
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(path, "new contents", &seam));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"job.metadata"});
}

} // namespace
