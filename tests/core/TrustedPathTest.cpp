/*
 * Checks which program paths OpenTrustedProgram accepts. The cases expect acceptance only when no
 * other account could have placed or changed anything along the path, through every folder and
 * symlink. Folders and copies of /usr/bin/true are made with chosen modes under the fixture's
 * temporary folder, and each refusal must come with a reason. The tests needing a second account
 * skip without one. The last test shows that, once required, each start through TShell::RunTask is
 * checked again.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "rights/TrustedProgram.h"
#include "shell/Shell.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fs::perms;

namespace {

// Owner may write; group and others may only read and enter.
const perms cSafe =
    perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;

class TrustedPathTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    std::string base = state.temp.Path();

    std::string Folder(const std::string& sName, perms p) const {
        fs::create_directories(base + "/" + sName);
        fs::permissions(base + "/" + sName, p);
        return base + "/" + sName;
    }
    static void Program(const std::string& sPath, perms p = cSafe) {
        fs::copy_file("/usr/bin/true", sPath);
        fs::permissions(sPath, p);
    }
    struct TCase {
        std::string path;
        bool trusted;
    };
    static void ExpectTrust(const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            std::string reason;
            EXPECT_EQ(OpenTrustedProgram(c.path, reason).IsOpen(), c.trusted) << c.path << ": " << reason;
            if (!c.trusted) {
                EXPECT_FALSE(reason.empty()) << c.path;
            }
        }
    }
};

TEST_F(TrustedPathTest, OnlyProgramsNobodyElseCouldPlantOrChangeAreTrusted) {
    // The temporary base lies on every path, so its own mode must exclude writers other than the
    // owner.
    fs::permissions(base, cSafe);
    const std::string safe = Folder("safe", cSafe);
    const std::string open = Folder("open", perms::all);
    // Anyone may write this folder, but the sticky bit lets only an entry's owner replace it. So
    // the tool here is accepted, while the same tool in the open folder is not.
    const std::string sticky = Folder("sticky", perms::all | perms::sticky_bit);
    for (const std::string& folder : {safe, open, sticky})
        Program(folder + "/tool");
    Program(safe + "/groupwritable", perms::owner_all | perms::group_all);
    fs::create_symlink(open + "/tool", safe + "/link-to-open");
    fs::create_symlink(sticky + "/tool", safe + "/link-to-sticky");
    // Relative targets resolve from the link's own folder. chained-link leads from the sticky
    // folder back into safe and ends at the tool there.
    fs::create_symlink("tool", safe + "/relative-link");
    fs::create_symlink("../safe/relative-link", sticky + "/chained-link");
    fs::create_symlink(safe + "/not-yet-there", safe + "/dangling-link");

    // Missing names are refused even in acceptable folders. So are a dangling link, a
    // group-writable program, a link into the open folder, a relative path and a folder.
    ExpectTrust({
        {"/usr/bin/cp", true},
        {safe + "/tool", true},
        {sticky + "/tool", true},
        {safe + "/link-to-sticky", true},
        {safe + "/relative-link", true},
        {sticky + "/chained-link", true},
        {safe + "/not-yet-there", false},
        {sticky + "/not-yet-there", false},
        {safe + "/dangling-link", false},
        {open + "/tool", false},
        {open + "/not-yet-there", false},
        {safe + "/groupwritable", false},
        {safe + "/link-to-open", false},
        {"relative/tool", false},
        {safe, false},
    });
}

// Entries someone else owns, in a sticky folder where only their owner can replace them.
TEST_F(TrustedPathTest, EntriesOfAnotherUserInAStickyFolderAreNotTrusted) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    REQUIRE_OR_SKIP(account, cNeedsAccount);
    fs::permissions(base, cSafe);
    const std::string sticky = Folder("sticky", perms::all | perms::sticky_bit);
    Program(sticky + "/theirs");
    // Handed to the other account, the entry could be replaced by that account despite the sticky
    // bit, so it is refused, and so is the link.
    GiveTree(sticky + "/theirs", *account);
    fs::create_symlink("/usr/bin/true", sticky + "/their-link");
    GiveTree(sticky + "/their-link", *account);
    ExpectTrust({{sticky + "/theirs", false}, {sticky + "/their-link", false}});
}

// Checked for a program that runs as the user, with the user's rights: inside a folder only root may enter,
// a program, a missing name and a folder all give the same reason, so the log tells the user nothing
// about what root keeps there.
TEST_F(TrustedPathTest, ReasonsAreWorkedOutWithTheUsersRights) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    REQUIRE_OR_SKIP(account.has_value(), cNeedsAccount);
    fs::permissions(base, cSafe);
    const std::string hidden = Folder("hidden", perms::owner_all);
    Program(hidden + "/tool");
    fs::create_directories(hidden + "/folder");
    const std::string user = Folder("user", cSafe);
    GiveTree(user, *account);
    std::string reason;
    ASSERT_TRUE(TActingUser::Identify(user + "/", reason)) << reason;

    // While asUser is held, lookups run with the identified user's rights. The user cannot enter
    // the owner-only hidden folder, so each name fails there before anything inside is seen.
    const TUserRights asUser;
    for (const std::string name : {"tool", "missing", "folder"}) {
        EXPECT_FALSE(OpenTrustedProgram(hidden + "/" + name, reason).IsOpen()) << name;
        EXPECT_EQ(reason, hidden + "/" + name + " cannot be looked at: Permission denied") << name;
    }
    EXPECT_TRUE(OpenTrustedProgram("/usr/bin/cp", reason).IsOpen()) << reason;
}

// Once required, the check is made again at every start and the program started from what was checked: a
// program that became untrusted since the last start is not started again.
TEST_F(TrustedPathTest, EveryStartIsChecked) {
    fs::permissions(base, cSafe);
    const std::string folder = Folder("tools", cSafe);
    WriteScript(folder + "/hello", "#!/bin/sh\necho hello\n");
    fs::permissions(folder + "/hello", cSafe);
    // Requiring the check makes RunTask test the program at every start, so the later change to
    // the folder takes effect at once.
    RequireTrustedPrograms();
    std::string out;
    EXPECT_EQ(TShell::RunTask(folder + "/hello", base, {}, out), 0);
    EXPECT_EQ(out, "hello\n");

    // Group write on the folder makes the same script refused: nothing runs, the output stays
    // empty, and the last log line names the program.
    fs::permissions(folder, perms::group_write, fs::perm_options::add);
    EXPECT_NE(TShell::RunTask(folder + "/hello", base, {}, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(AppLog().back().starts_with("Refusing to start " + folder + "/hello: ")) << AppLog().back();
}

} // namespace
