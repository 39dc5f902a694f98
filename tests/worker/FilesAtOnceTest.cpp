#include "tests/support/TestSupport.h"

#include "platform/RotatingDisk.h"
#include "worker/backup/FilesAtOnce.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

struct TTargetCase {
    const char* name;
    const char* rotational; // the disk's flag; nullptr: the folder has no block device
    bool bPartition;        // the folder's device is a partition of that disk
    int iFilesAtOnce;       // on 8 cores
};

// The chosen number of files at once follows the target's disk as sysfs describes it; a sysfs of the
// test's own stands for the machine's.
TEST(FilesAtOnceTest, FollowsTheTargetDiskAndTheCores) {
    const TTargetCase cases[] = {
        {"rotating disk", "1", false, 1},       {"partition of a rotating disk", "1", true, 1},
        {"solid-state disk", "0", false, 4},    {"partition of a solid-state disk", "0", true, 4},
        {"no block device", nullptr, false, 4},
    };
    for (const TTargetCase& c : cases) {
        TTempDir dir;
        const std::string target = dir.File("archive"), sysfs = dir.File("sys");
        fs::create_directories(target);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        fs::create_directories(sysfs + "/dev/block");
        if (c.rotational) {
            const fs::path disk = sysfs + "/devices/disk";
            const fs::path device = c.bPartition ? disk / "disk1" : disk;
            fs::create_directories(device);
            fs::create_directories(disk / "queue");
            WriteFileText((disk / "queue" / "rotational").string(), std::string(c.rotational) + "\n");
            fs::create_symlink(device, sysfs + "/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                                           std::to_string(minor(st.st_dev)));
        }
        EXPECT_EQ(FilesAtOnce(IsOnRotatingDisk(target, sysfs), 8), c.iFilesAtOnce) << c.name;
    }
    EXPECT_EQ(FilesAtOnce(false, 1), 1);
    EXPECT_EQ(FilesAtOnce(false, 0), 1);
    EXPECT_EQ(FilesAtOnce(false, 64), 8);
    EXPECT_EQ(FilesAtOnce(true, 64), 1);
}

} // namespace
