/*
 * Maps a folder to its block device through sysfs and reads that device's rotational flag.
 */
#include "platform/RotatingDisk.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// "1" or "0" from a queue/rotational file; empty when there is none.
std::string RotationalFlag(const fs::path& device) {
    // A missing file leaves the stream failed and the flag empty.
    std::ifstream in(device / "queue" / "rotational");
    std::string flag;
    in >> flag;
    return flag;
}

} // namespace

bool IsOnRotatingDisk(const std::string& sFolder, const std::string& sSysfs) {
#ifdef __linux__
    struct stat st {};
    if (::stat(sFolder.c_str(), &st) != 0)
        return false;
    // The device number in sysfs form, which names the entry under dev/block. For example, major 8
    // and minor 1 give "8:1".
    const std::string number = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::error_code ec;
    // canonical follows the dev/block link to the device's own folder, which places a partition's
    // folder inside its disk's folder.
    const fs::path device = fs::canonical(fs::path(sSysfs) / "dev" / "block" / number, ec);
    if (ec)
        return false;
    std::string flag = RotationalFlag(device);
    // A partition has no queue folder of its own, so its parent disk answers.
    if (flag.empty())
        flag = RotationalFlag(device.parent_path());
    return flag == "1";
#else
    (void)sFolder;
    (void)sSysfs;
    return false;
#endif
}
