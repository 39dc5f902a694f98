/*
 * Writes a whole buffer through a seam's write or the system's, looping over partial writes.
 */
#include "util/FileIoSeam.h"

#include <cerrno>
#include <unistd.h>

bool WriteAllThrough(const TFileIoSeam* pSeam, int fd, const void* pData, size_t size) {
    const char* p = static_cast<const char*>(pData);
    while (size > 0) {
        const ssize_t n = pSeam && pSeam->write ? pSeam->write(fd, p, size) : ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write would repeat forever, so it fails with EIO.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
