#include "tests/support/TestSupport.h"

#include "platform/TrustedPath.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fs::perms;

namespace {

TEST(TrustedPathTest, OnlyProgramsNobodyElseCouldPlantAreTrusted) {
    TTempDir dir;
    const std::string base = dir.Path();
    auto makeFolder = [&](const std::string& name, perms p) {
        fs::create_directories(base + "/" + name);
        fs::permissions(base + "/" + name, p);
        return base + "/" + name;
    };
    const std::string safe = makeFolder("safe", perms::owner_all | perms::group_read | perms::group_exec |
                                                    perms::others_read | perms::others_exec);
    const std::string open = makeFolder("open", perms::all);
    const std::string sticky = makeFolder("sticky", perms::all | perms::sticky_bit);
    for (const std::string& folder : {safe, open, sticky}) {
        fs::copy_file("/usr/bin/true", folder + "/tool");
        fs::permissions(folder + "/tool", perms::owner_all | perms::group_exec | perms::others_exec);
    }
    fs::copy_file("/usr/bin/true", safe + "/groupwritable");
    fs::permissions(safe + "/groupwritable", perms::owner_all | perms::group_all);
    fs::create_symlink(open + "/tool", safe + "/link-to-open");

    const struct {
        std::string path;
        bool trusted;
    } cases[] = {
        {"/usr/bin/cp", true},
        {safe + "/tool", true},
        {sticky + "/tool", true},
        {safe + "/not-yet-there", true},
        {open + "/tool", false},
        {open + "/not-yet-there", false},
        {safe + "/groupwritable", false},
        {safe + "/link-to-open", false},
        {"relative/tool", false},
        {safe, false},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(IsTrustedProgramPath(c.path, reason), c.trusted) << c.path << ": " << reason;
        if (!c.trusted) {
            EXPECT_FALSE(reason.empty()) << c.path;
        }
    }
}

} // namespace
