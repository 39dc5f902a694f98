#include "tests/support/TestSupport.h"

#include "util/SameFile.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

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
    const struct {
        std::string path;
        std::string other;
        bool same;
    } cases[] = {
        {vmx, vmx, true},
        {vmx, dir.File("VMs/Win 10.vmwarevm/Win 10.vmx"), true},
        {vmx, folder + "/Win 10.vmwarevm/../Win 10.vmwarevm/./Win 10.vmx", true},
        {vmx, folder + "//Win 10.vmwarevm///Win 10.vmx", true},
        {vmx, folder + "/Win 10.vmwarevm/Hard.vmx", true},
        // Another letter case is another file, whether or not one is there.
        {vmx, folder + "/WIN 10.vmwarevm/WIN 10.vmx", false},
        {vmx, folder + "/win 10.vmwarevm/win 10.vmx", false},
        {vmx, folder + "/Win 10.vmwarevm", false},
        {vmx, gone, false},
        // Names that cannot be looked at are compared as resolved paths.
        {gone, gone, true},
        {gone, dir.File("VMs/Gone.vmwarevm/Gone.vmx"), true},
        {gone, folder + "/Missing/../Gone.vmwarevm//Gone.vmx", true},
        {gone, folder + "/gone.vmwarevm/gone.vmx", false},
        // Only an absolute path names a file.
        {vmx, "", false},
        {"", "", false},
        {"Win 10.vmx", "Win 10.vmx", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameFile(c.path, c.other), c.same) << c.path << " | " << c.other;
        EXPECT_EQ(IsSameFile(c.other, c.path), c.same) << c.other << " | " << c.path;
    }
}

} // namespace
