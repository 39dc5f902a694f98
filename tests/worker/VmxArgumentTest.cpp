#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "worker/vmrun/VmxArgument.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Refused(const std::string& sVmx, const std::string& sWhy) {
    return "Refused: the configuration file \"" + sVmx + "\" " + sWhy + ".";
}

class VmxArgumentTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    std::string folder = state.temp.File("Win 10.vmwarevm");

    void SetUp() override {
        fs::create_directories(folder + "/folder.vmx");
        for (const char* name : {"Win 10.vmx", "UPPER.VMX", "notes.txt"})
            WriteFileText(folder + "/" + name, "displayName = \"Win 10\"\n");
        fs::create_symlink(folder + "/Win 10.vmx", folder + "/link.vmx");
        ASSERT_EQ(::mkfifo((folder + "/pipe.vmx").c_str(), 0644), 0);
    }
};

// Only an absolute path of a regular ".vmx" file, looked at without following a link, passes; anything
// else is refused with the reason, and a pipe is never opened (the test would wait for ever). Only a path
// of the right form with nothing there is a configuration that is gone.
TEST_F(VmxArgumentTest, OnlyARegularVmxFileByItsAbsolutePathPasses) {
    const struct {
        std::string vmx;
        std::string why; // empty: passes
        bool formPasses;
        bool gone;
    } cases[] = {
        {folder + "/Win 10.vmx", "", true, false},
        {folder + "/UPPER.VMX", "", true, false},
        {"", "is not an absolute path", false, false},
        {"Win 10.vmwarevm/Win 10.vmx", "is not an absolute path", false, false},
        {"-T Fusion start x.vmx", "is not an absolute path", false, false},
        {"+call system('id')|qa!", "is not an absolute path", false, false},
        {folder + "/notes.txt", "is not a .vmx file", false, false},
        {folder + "/Win 10.vmx.bak", "is not a .vmx file", false, false},
        {folder + "/missing.vmx", "does not exist", true, true},
        {folder + "/notes.txt/x.vmx", "does not exist", true, true},
        {folder + "/folder.vmx", "is not a regular file", true, false},
        {folder + "/pipe.vmx", "is not a regular file", true, false},
        {folder + "/link.vmx", "is a link", true, false},
        // The top of the file system is no machine's folder, however it is written.
        {"/Win 10.vmx", "does not lie in a machine's folder", false, false},
        {"//Win 10.vmx", "does not lie in a machine's folder", false, false},
        {"/VMs/../Win 10.vmx", "does not lie in a machine's folder", false, false},
        {"/./Win 10.vmx", "does not lie in a machine's folder", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VmxArgumentRefusal(c.vmx), c.why.empty() ? "" : Refused(c.vmx, c.why)) << c.vmx;
        EXPECT_EQ(VmxPathRefusal(c.vmx).empty(), c.formPasses) << c.vmx;
        EXPECT_EQ(VmxIsGone(c.vmx), c.gone) << c.vmx;
    }
    EXPECT_EQ(VmxArgumentRefusal("/VMs/a\nb.vmx"), Refused("/VMs/ab.vmx", "does not exist"));
}

// Looked at with the user's rights: a file of root's that the user may not read is refused, and inside
// a folder the user may not enter, what exists and what does not are told apart by nothing.
TEST_F(VmxArgumentTest, FileIsLookedAtWithTheUsersRights) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    REQUIRE_OR_SKIP(account.has_value(), cNeedsAccount);
    fs::permissions(state.temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string user = state.temp.File("user");
    fs::create_directories(user);
    WriteFileText(user + "/Mine.vmx", "displayName = \"Mine\"\n");
    GiveTree(user, *account);
    fs::permissions(folder + "/Win 10.vmx", fs::perms::owner_read | fs::perms::owner_write);
    const std::string hidden = state.temp.File("hidden");
    fs::create_directories(hidden);
    fs::permissions(hidden, fs::perms::owner_all);
    WriteFileText(hidden + "/There.vmx", "displayName = \"There\"\n");
    std::string reason;
    ASSERT_TRUE(TActingUser::Identify(user + "/", reason)) << reason;

    const TUserRights asUser;
    EXPECT_EQ(VmxArgumentRefusal(user + "/Mine.vmx"), "");
    EXPECT_EQ(VmxArgumentRefusal(folder + "/Win 10.vmx"),
              Refused(folder + "/Win 10.vmx", "cannot be read: Permission denied"));
    for (const std::string name : {"There.vmx", "Missing.vmx"}) {
        EXPECT_EQ(VmxArgumentRefusal(hidden + "/" + name),
                  Refused(hidden + "/" + name, "cannot be read: Permission denied"));
        EXPECT_FALSE(VmxIsGone(hidden + "/" + name)) << name;
    }
}

} // namespace
