#pragma once

#include "util/FileDescriptor.h"

#include <cstdint>
#include <string>

// A regular file opened for reading only. Files that come from outside may be anything: a folder, a
// pipe that would block, a device without end; only a regular file opens, and reads are bounded by the
// caller, so a reader never waits or allocates without limit.
class TReadOnlyFile {
public:
    // With bFollowLinks false a symbolic link at the path's last part is refused, not followed.
    explicit TReadOnlyFile(const std::string& sPath, bool bFollowLinks = true);

    // True when the path named a regular file that could be opened.
    bool IsOpen() const { return m_fd.IsOpen(); }
    // The size the system reports at opening.
    uint64_t Size() const { return m_size; }
    // Exactly count bytes from offset; false when fewer can be read.
    bool ReadAt(uint64_t offset, size_t count, std::string& sBytes) const;
    // The whole file; false when it cannot be read or holds more than maxBytes.
    bool ReadAll(size_t maxBytes, std::string& sBytes) const;
    // The open file holds more than maxBytes now (it may have grown since it was opened).
    bool IsLargerThan(uint64_t maxBytes) const;
    // Up to count bytes from offset, fewer at the end of the file; false on a read error.
    bool ReadUpTo(uint64_t offset, size_t count, std::string& sBytes) const;

private:
    TFileDescriptor m_fd;
    uint64_t m_size = 0;
};
