/*
 * Checks, as root, the switch of file rights to an unprivileged account identified from a folder.
 * TActingUser::Identify picks the account in SetUp; a TUserRights gives the current thread that
 * account's rights for its lifetime, and a TOwnRights nested inside it gives back the process's
 * own. Threads already running keep their rights, while copy threads and started programs take the
 * rights of whoever starts them. Without such an account the tests are skipped.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include "copy/CopyThread.h"
#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "shell/Shell.h"
#include "util/FileDescriptor.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As root, acting for an unprivileged account whose folder the test makes; a file only root may read
// stands beside it.
class FileRightsTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // Empty when no unprivileged account is found; SetUp then skips the test before anything uses
    // it.
    std::optional<TTestAccount> account = UnprivilegedAccount();
    std::string userFolder = state.temp.File("user");
    std::string rootOnly = state.temp.File("root-only");

    void SetUp() override {
        REQUIRE_OR_SKIP(account, cNeedsAccount);
        // Others may only pass through the temporary folder, so the user reaches their own folder
        // but can create nothing beside it.
        fs::permissions(state.temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
        fs::create_directories(userFolder);
        GiveTree(userFolder, *account);
        WriteFileText(rootOnly, "secret");
        fs::permissions(rootOnly, fs::perms::owner_read | fs::perms::owner_write);
        std::string reason;
        ASSERT_TRUE(TActingUser::Identify(userFolder + "/", reason)) << reason;
    }
    bool CanRead(const std::string& sPath) const { return OpenFile(sPath, O_RDONLY).IsOpen(); }
};

TEST_F(FileRightsTest, ThreadHoldsTheUsersRightsUntilItTakesItsOwnBack) {
    EXPECT_EQ(TActingUser::User().uid, account->uid);
    EXPECT_FALSE(TActingUser::IsProcessUser());
    // A thread that was running before keeps its own rights.
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    bool otherThreadReads = false;
    // The other thread waits for step 1, which is set only once asUser exists, so its read happens
    // while this thread acts as the user.
    std::thread other([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
        otherThreadReads = CanRead(rootOnly);
        step = 2;
        changed.notify_all();
    });
    {
        const TUserRights asUser;
        {
            std::unique_lock lock(mutex);
            step = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return step == 2; });
        }
        other.join();
        EXPECT_TRUE(otherThreadReads);
        EXPECT_FALSE(CanRead(rootOnly));
        // errno still holds the reason for the failed open: permission denied.
        EXPECT_EQ(errno, EACCES);
        WriteFileText(userFolder + "/made", "x");
        EXPECT_EQ(OwnerOf(userFolder + "/made"), account->uid);
        // Creating a file in the temporary folder fails, since the user may only pass through it.
        EXPECT_FALSE(OpenFile(state.temp.File("root-made"), O_WRONLY | O_CREAT, 0644).IsOpen());
        {
            const TOwnRights own;
            EXPECT_TRUE(CanRead(rootOnly));
        }
        EXPECT_FALSE(CanRead(rootOnly));
        // A program started meanwhile runs as the user, for good, and so does one a thread started now
        // starts.
        std::string out, threadOut;
        TShell::RunScript("/usr/bin/id", {"-u"}, out);
        EXPECT_EQ(out, std::to_string(account->uid) + "\n");
        std::thread([&] { TShell::RunScript("/usr/bin/id", {"-u"}, threadOut); }).join();
        EXPECT_EQ(threadOut, out);
        // cat, running as the user, cannot read root's file, so nothing reaches its output.
        TShell::RunScript("/bin/cat", {rootOnly}, out);
        EXPECT_EQ(out, "");
    }
    EXPECT_TRUE(CanRead(rootOnly));
    std::string out;
    TShell::RunScript("/usr/bin/id", {"-u"}, out);
    // Once asUser has ended, started programs run as root again, with uid 0.
    EXPECT_EQ(out, "0\n");
}

// A copy thread works with the rights of the thread that starts it: the user's, or the program's own.
TEST_F(FileRightsTest, CopyThreadTakesTheRightsOfItsStarter) {
    bool readsRootsFile = true;
    const auto copyThread = [&] {
        StartCopyThread(
            [&] {
                readsRootsFile = CanRead(rootOnly);
                WriteFileText(userFolder + "/copied", "x");
            },
            [](const std::string& sReason) { ADD_FAILURE() << sReason; })
            .join();
    };
    {
        const TUserRights asUser;
        copyThread();
    }
    // Started under asUser, the copy thread could not read root's file and made a file the user
    // owns; started afterwards, it makes one root owns.
    EXPECT_FALSE(readsRootsFile);
    EXPECT_EQ(OwnerOf(userFolder + "/copied"), account->uid);
    fs::remove(userFolder + "/copied");
    copyThread();
    EXPECT_TRUE(readsRootsFile);
    EXPECT_EQ(OwnerOf(userFolder + "/copied"), 0u);
}

TEST_F(FileRightsTest, OnlyTheUsersOwnRegularFileIsTheirs) {
    WriteFileText(userFolder + "/brix.db", "");
    GiveTree(userFolder + "/brix.db", *account);
    fs::create_symlink(userFolder + "/brix.db", userFolder + "/link.db");
    GiveTree(userFolder + "/link.db", *account);
    std::string reason;
    EXPECT_TRUE(TActingUser::OwnsRegularFile(userFolder + "/brix.db", reason)) << reason;
    EXPECT_FALSE(TActingUser::OwnsRegularFile(rootOnly, reason));
    // A symlink is refused even when it points at the user's own file, and so is a folder.
    EXPECT_FALSE(TActingUser::OwnsRegularFile(userFolder + "/link.db", reason));
    EXPECT_FALSE(TActingUser::OwnsRegularFile(userFolder, reason));
}

TEST_F(FileRightsTest, FolderThatCannotBeOpenedLeavesTheProcessActingAsNobody) {
    fs::create_directory_symlink(userFolder, state.temp.File("link"));
    for (const std::string& folder : {state.temp.File("missing"), state.temp.File("link")}) {
        std::string reason;
        EXPECT_FALSE(TActingUser::Identify(folder, reason)) << folder;
        EXPECT_FALSE(reason.empty());
        // A failed Identify leaves the acting user as nobody, not root, so asUser still cannot
        // read root's file.
        EXPECT_EQ(TActingUser::User().sName, "nobody");
        EXPECT_NE(TActingUser::User().uid, 0u);
        const TUserRights asUser;
        EXPECT_FALSE(CanRead(rootOnly));
    }
}

// A worker that an ordinary user runs serves a folder of someone else's with its own rights: it cannot
// take another user's, and needs none.
TEST_F(FileRightsTest, ProcessThatIsNotRootKeepsItsOwnRights) {
    const std::string rootsFolder = state.temp.File("roots");
    fs::create_directories(rootsFolder);
    WriteFileText(userFolder + "/theirs.txt", "x");
    TForkedChild child([&] {
        // The child drops to the account first, so that the process itself is not root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 || ::setuid(account->uid) != 0)
            return false;
        std::string reason;
        // Run in a process that is not root, Identify on root's folder still succeeds and names
        // root; asUser then keeps the process's own rights: id prints the account's uid, and the
        // account's file stays readable.
        if (!TActingUser::Identify(rootsFolder, reason) || TActingUser::User().uid != 0)
            return false;
        const TUserRights asUser;
        std::string out;
        TShell::RunScript("/usr/bin/id", {"-u"}, out);
        return TActingUser::IsProcessUser() && CanRead(userFolder + "/theirs.txt") &&
               out == std::to_string(account->uid) + "\n";
    });
    EXPECT_EQ(child.Wait(), 0);
}

} // namespace
