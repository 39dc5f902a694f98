#include "worker/backup/FilesAtOnce.h"

#include "platform/RotatingDisk.h"

#include <algorithm>
#include <thread>

namespace {

// Each copy holds a few large buffers; this bounds their sum on a machine with many cores.
constexpr unsigned cMostAtOnce = 8;

} // namespace

int FilesAtOnce(bool bRotatingTarget, unsigned iCores) {
    if (bRotatingTarget)
        return 1;
    return static_cast<int>(std::clamp(iCores / 2, 1u, cMostAtOnce));
}

int FilesAtOnceFor(const std::string& sTarget) {
    return FilesAtOnce(IsOnRotatingDisk(sTarget), std::thread::hardware_concurrency());
}
