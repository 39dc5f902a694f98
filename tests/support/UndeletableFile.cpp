/*
 * Sets the immutable inode flag on a path through the FS_IOC_GETFLAGS and FS_IOC_SETFLAGS ioctls,
 * and the destructor clears it again only when Set succeeded. Changing the flag needs the
 * CAP_LINUX_IMMUTABLE capability.
 */
#include "tests/support/UndeletableFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

TUndeletableFile::~TUndeletableFile() {
    if (m_set)
        Flag(false);
}

bool TUndeletableFile::Set() {
    m_set = Flag(true);
    return m_set;
}

bool TUndeletableFile::Flag(bool bOn) const {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; every other flag read from the inode is written back as
        // it was.
        flags = bOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
