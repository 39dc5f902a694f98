/*
 * Checks TFileDescriptor ownership. A descriptor from OpenFile is close-on-exec, a move leaves its
 * source empty, and the last owner closes it once on leaving scope. Release hands the number out
 * unclosed and Reset takes it back. Failed opens hold nothing and leave errno for the caller.
 */
#include "tests/support/TestSupport.h"

#include "util/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsOpenInProcess(int fd) {
    // F_GETFD returns -1 for a number the process does not have open.
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptorTest, ClosesExactlyOnceWhereverOwnershipWent) {
    TTempDir dir;
    WriteFileText(dir.File("a"), "a");
    int raw = -1;
    {
        TFileDescriptor first = OpenFile(dir.File("a"), O_RDONLY);
        ASSERT_TRUE(first.IsOpen());
        raw = first.Get();
        EXPECT_NE(::fcntl(raw, F_GETFD) & FD_CLOEXEC, 0);
        TFileDescriptor moved = std::move(first);
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(moved.Get(), raw);
        TFileDescriptor assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(IsOpenInProcess(raw));
    }
    // Only the final owner, assigned, closed the descriptor, and it did so when the block ended.
    EXPECT_FALSE(IsOpenInProcess(raw));

    TFileDescriptor kept = OpenFile(dir.File("a"), O_RDONLY);
    const int released = kept.Release();
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_TRUE(IsOpenInProcess(released));
    kept.Reset(released);
    EXPECT_TRUE(kept.Close());
    EXPECT_FALSE(IsOpenInProcess(released));
    // A second Close on an already closed descriptor still reports success.
    EXPECT_TRUE(kept.Close());
}

TEST(FileDescriptorTest, FailedOpenHoldsNothingAndKeepsItsReason) {
    TTempDir dir;
    const TFileDescriptor missing = OpenFile(dir.File("missing"), O_RDONLY);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(errno, ENOENT);

    std::filesystem::create_symlink(dir.File("a"), dir.File("link"));
    const TFileDescriptor folder = OpenFile(dir.Path(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder.IsOpen());
    // O_NOFOLLOW makes the open through the symlink fail with ELOOP, so its target a is never
    // created.
    EXPECT_FALSE(OpenFileAt(folder, "link", O_WRONLY | O_CREAT | O_NOFOLLOW, 0600).IsOpen());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a")));
    EXPECT_TRUE(OpenFileAt(folder, "b", O_WRONLY | O_CREAT | O_EXCL, 0600).IsOpen());
    EXPECT_TRUE(std::filesystem::exists(dir.File("b")));
}

} // namespace
