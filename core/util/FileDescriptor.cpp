#include "util/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

template <typename TOpen> TFileDescriptor OpenRetrying(TOpen open) {
    int fd;
    while ((fd = open()) < 0 && errno == EINTR) {
    }
    return TFileDescriptor(fd);
}

} // namespace

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int TFileDescriptor::Release() noexcept {
    return std::exchange(m_fd, -1);
}

void TFileDescriptor::Reset(int fd) noexcept {
    const int old = std::exchange(m_fd, fd);
    if (old >= 0) {
        // The caller's errno (of a failed call that made it give the descriptor up) survives the close.
        const int err = errno;
        ::close(old);
        errno = err;
    }
}

bool TFileDescriptor::Close() noexcept {
    if (m_fd < 0)
        return true;
    // Linux releases the descriptor whatever close reports, so it is never closed a second time.
    return ::close(Release()) == 0;
}

TFileDescriptor OpenFile(const std::string& sPath, int iFlags, mode_t iMode) {
    return OpenRetrying([&] { return ::open(sPath.c_str(), iFlags | O_CLOEXEC, iMode); });
}

TFileDescriptor OpenFileAt(const TFileDescriptor& folder, const std::string& sName, int iFlags,
                           mode_t iMode) {
    return OpenRetrying([&] { return ::openat(folder.Get(), sName.c_str(), iFlags | O_CLOEXEC, iMode); });
}
