#include "worker/run/CopyStall.h"

#ifdef TOLVANE_TEST_HOOKS
#include "util/FileSystem.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string NameOfFd(int fd) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? ExtractFileName(std::string(buf, static_cast<size_t>(n))) : std::string();
}

// Held until the release file exists; for ever without one.
void HoldUntilReleased() {
    const char* release = std::getenv("TOLVANE_TEST_STALL_RELEASE");
    while (!release || !FileExists(release))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ssize_t StallingRead(int fd, void* pBuffer, size_t iCount) {
    static const std::string stalled = std::getenv("TOLVANE_TEST_STALL_FILE");
    if (::lseek(fd, 0, SEEK_CUR) > 0 && NameOfFd(fd) == stalled)
        HoldUntilReleased();
    return ::read(fd, pBuffer, iCount);
}

} // namespace

const TFileIoSeam* LaunchCopySeam() {
    static const TFileIoSeam seam{StallingRead, ::write};
    return std::getenv("TOLVANE_TEST_STALL_FILE") ? &seam : nullptr;
}
#else
const TFileIoSeam* LaunchCopySeam() {
    return nullptr;
}
#endif
