#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include "rights/ActingUser.h"
#include "rights/FileRights.h"
#include "util/SameFile.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr TSameFile cSame = TSameFile::sfSame;
constexpr TSameFile cDifferent = TSameFile::sfDifferent;
constexpr TSameFile cCannotTell = TSameFile::sfCannotTell;

struct TPair {
    std::string path;
    std::string other;
    TSameFile answer;
};

// The answer does not depend on which path comes first.
void ExpectAnswers(const std::vector<TPair>& cases) {
    for (const TPair& c : cases) {
        EXPECT_EQ(IsSameFile(c.path, c.other), c.answer) << c.path << " | " << c.other;
        EXPECT_EQ(IsSameFile(c.other, c.path), c.answer) << c.other << " | " << c.path;
    }
}

// A machine's folder reached through a link, as a user keeps one (~/VMs -> "Virtual Machines"), beside a
// machine whose name differs only in letter case, a hard link and names of files that are not there.
TEST(SameFileTest, APathNamesTheFileItLeadsToHoweverItIsSpelled) {
    TTempDir dir;
    const std::string folder = dir.File("Virtual Machines");
    fs::create_directories(folder + "/Win 10.vmwarevm");
    fs::create_directories(folder + "/WIN 10.vmwarevm");
    const std::string vmx = folder + "/Win 10.vmwarevm/Win 10.vmx";
    WriteFileText(vmx, "a");
    WriteFileText(folder + "/WIN 10.vmwarevm/WIN 10.vmx", "b");
    fs::create_directory_symlink(folder, dir.File("VMs"));
    fs::create_hard_link(vmx, folder + "/Win 10.vmwarevm/Hard.vmx");
    const std::string gone = folder + "/Gone.vmwarevm/Gone.vmx";
    ExpectAnswers({
        {vmx, vmx, cSame},
        {vmx, dir.File("VMs/Win 10.vmwarevm/Win 10.vmx"), cSame},
        {vmx, folder + "/Win 10.vmwarevm/../Win 10.vmwarevm/./Win 10.vmx", cSame},
        {vmx, folder + "//Win 10.vmwarevm///Win 10.vmx", cSame},
        {vmx, folder + "/Win 10.vmwarevm/Hard.vmx", cSame},
        // Another letter case is another file where the file system keeps the two apart.
        {vmx, folder + "/WIN 10.vmwarevm/WIN 10.vmx", cDifferent},
        {vmx, folder + "/Win 10.vmwarevm", cDifferent},
        // What is not there may be anything: even a path in other letters is not known to be another file.
        {vmx, folder + "/win 10.vmwarevm/win 10.vmx", cCannotTell},
        {vmx, gone, cCannotTell},
        {gone, dir.File("VMs/Gone.vmwarevm/Gone.vmx"), cCannotTell},
        {gone, folder + "/Missing/../Gone.vmwarevm//Gone.vmx", cCannotTell},
        {gone, folder + "/gone.vmwarevm/gone.vmx", cCannotTell},
        // The same text is the same file, there or not.
        {gone, gone, cSame},
        // Only an absolute path is looked at: relative to which folder, an empty or relative one may be
        // any file, itself by the same text included.
        {vmx, "", cCannotTell},
        {"", "", cCannotTell},
        {"Win 10.vmx", "Win 10.vmx", cCannotTell},
        {vmx, "Win 10.vmwarevm/Win 10.vmx", cCannotTell},
        {vmx, "./Win 10.vmx", cCannotTell},
        {gone, "Total running VMs: 1", cCannotTell},
    });
}

// Looked at with the user's rights, a file behind a folder the user may not enter cannot be told from any
// other, not even from itself by another way in, while root tells them apart.
TEST(SameFileTest, AFileTheUserCannotLookAtCannotBeToldFromAnother) {
    const std::optional<TTestAccount> account = UnprivilegedAccount();
    REQUIRE_OR_SKIP(account.has_value(), cNeedsAccount);
    TCoreFixtureState state;
    fs::permissions(state.temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string user = state.temp.File("user");
    const std::string shut = user + "/Virtual Machines";
    fs::create_directories(shut + "/Win 10.vmwarevm");
    const std::string vmx = shut + "/Win 10.vmwarevm/Win 10.vmx";
    const std::string other = user + "/Other.vmx";
    WriteFileText(vmx, "a");
    WriteFileText(other, "b");
    fs::create_hard_link(vmx, user + "/Hard.vmx");
    GiveTree(user, *account);
    fs::permissions(shut, fs::perms::none);
    std::string reason;
    ASSERT_TRUE(TActingUser::Identify(user + "/", reason)) << reason;

    ExpectAnswers({{vmx, user + "/Hard.vmx", cSame}, {vmx, other, cDifferent}});
    const TUserRights asUser;
    ExpectAnswers({
        {vmx, user + "/Hard.vmx", cCannotTell},
        {vmx, other, cCannotTell},
        {vmx, vmx, cSame},
        {user + "/Hard.vmx", other, cDifferent},
    });
}

} // namespace
