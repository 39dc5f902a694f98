/*
 * Supplies the read, write and unlink calls that a launch's file copy uses, through a seam. Test
 * builds swap in versions that hold a named file's copy after its first block, or its removal,
 * until TStepHold releases it, or that fail its writes as if the disk were full. Other builds, and
 * test builds with neither variable set, get no seam.
 */
#include "worker/run/CopyStall.h"

#ifdef TOLVANE_TEST_HOOKS
#include "util/AtomicFile.h"
#include "util/FileSystem.h"
#include "worker/jobrecord/StepHold.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string NameOfFd(int fd) {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so its length n is used, and only the file name part
    // is compared; a failed lookup gives an empty name.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? ExtractFileName(std::string(buf, static_cast<size_t>(n))) : std::string();
}

std::string Knob(const char* sName) {
    const char* value = std::getenv(sName);
    return value ? value : "";
}

// The file whose copy and removal are held; empty for none.
const std::string& StalledFile() {
    // Read once, at the first call, for the life of the process.
    static const std::string stalled = Knob("TOLVANE_TEST_STALL_FILE");
    return stalled;
}

ssize_t StallingRead(int fd, void* pBuffer, size_t iCount) {
    const std::string& stalled = StalledFile();
    // A read at offset 0 passes, so the first block is copied before the hold.
    if (!stalled.empty() && ::lseek(fd, 0, SEEK_CUR) > 0 && NameOfFd(fd) == stalled)
        TStepHold::UntilReleased();
    return ::read(fd, pBuffer, iCount);
}

// The file itself, or the temporary name a file rewritten whole gets beside it ("<name>.<random>").
bool IsFileOrItsTemporary(const std::string& sName, const std::string& sFile) {
    return sName == sFile || IsUniqueNameBeside(sName, sFile);
}

ssize_t FillingWrite(int fd, const void* pBuffer, size_t iCount) {
    static const std::string full = Knob("TOLVANE_TEST_DISK_FULL_FILE");
    if (!full.empty() && IsFileOrItsTemporary(NameOfFd(fd), full)) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, pBuffer, iCount);
}

// The removal of the file is held the same way, before it happens.
int StallingUnlink(int dirfd, const char* sName, int iFlags) {
    if (!StalledFile().empty() && StalledFile() == sName)
        TStepHold::UntilReleased();
    return ::unlinkat(dirfd, sName, iFlags);
}

} // namespace

const TFileIoSeam* LaunchCopySeam() {
    // The seam is returned only when a stall or disk-full variable is set, so a launch without
    // them keeps the plain calls.
    static const TFileIoSeam seam{StallingRead, FillingWrite, StallingUnlink};
    return std::getenv("TOLVANE_TEST_STALL_FILE") || std::getenv("TOLVANE_TEST_DISK_FULL_FILE") ? &seam
                                                                                                : nullptr;
}
#else
const TFileIoSeam* LaunchCopySeam() {
    return nullptr;
}
#endif
