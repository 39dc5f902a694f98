#include "util/ReadOnlyFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsRegularFile(const std::string& sPath, bool bFollowLinks) {
    struct stat st {};
    const int rc = bFollowLinks ? ::stat(sPath.c_str(), &st) : ::lstat(sPath.c_str(), &st);
    return !sPath.empty() && rc == 0 && S_ISREG(st.st_mode);
}

} // namespace

TReadOnlyFile::TReadOnlyFile(const std::string& sPath, bool bFollowLinks) {
    // Checked before opening too, so that opening never has a device's side effects.
    if (!IsRegularFile(sPath, bFollowLinks))
        return;
    TFileDescriptor fd = OpenFile(sPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | (bFollowLinks ? 0 : O_NOFOLLOW));
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    m_fd = std::move(fd);
    m_size = static_cast<uint64_t>(st.st_size);
}

bool TReadOnlyFile::ReadUpTo(uint64_t offset, size_t count, std::string& sBytes) const {
    sBytes.clear();
    if (!m_fd.IsOpen() || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    // The buffer grows with what is read, not with what was asked for: first what the file's size
    // promises (and a byte more, to see a file that grew), then in chunks.
    constexpr uint64_t cMinChunk = 4096, cMaxChunk = 1024 * 1024;
    // Room from the start for what the size promises and the last look past it, so that a large file is
    // not copied as the buffer grows (which would hold it about three times for a moment).
    const uint64_t promisedAll = m_size > offset ? m_size - offset : 0;
    sBytes.reserve(static_cast<size_t>(std::min<uint64_t>(count, promisedAll + cMinChunk)));
    size_t done = 0;
    while (done < count) {
        const uint64_t at = offset + done;
        const uint64_t promised = m_size > at ? m_size - at + 1 : cMinChunk;
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(count - done, std::clamp(promised, cMinChunk, cMaxChunk)));
        sBytes.resize(done + want);
        const ssize_t n = ::pread(m_fd.Get(), sBytes.data() + done, want, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            sBytes.clear();
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    sBytes.resize(done);
    return true;
}

bool TReadOnlyFile::ReadAt(uint64_t offset, size_t count, std::string& sBytes) const {
    if (!ReadUpTo(offset, count, sBytes))
        return false;
    if (sBytes.size() == count)
        return true;
    sBytes.clear();
    return false;
}

bool TReadOnlyFile::ReadAll(size_t maxBytes, std::string& sBytes) const {
    if (!m_fd.IsOpen() || m_size > maxBytes) {
        sBytes.clear();
        return false;
    }
    // One byte more than allowed tells a file that grew past the limit after opening.
    const size_t limit = maxBytes == std::numeric_limits<size_t>::max() ? maxBytes : maxBytes + 1;
    if (!ReadUpTo(0, limit, sBytes))
        return false;
    if (sBytes.size() <= maxBytes)
        return true;
    sBytes.clear();
    return false;
}

bool TReadOnlyFile::IsLargerThan(uint64_t maxBytes) const {
    struct stat st {};
    return m_fd.IsOpen() && ::fstat(m_fd.Get(), &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes;
}
