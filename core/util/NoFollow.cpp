/*
 * Looks at and opens names without following a final link, either by path or relative to an open
 * folder, and checks what was opened with fstat.
 */
#include "util/NoFollow.h"

#include <cerrno>
#include <fcntl.h>

namespace {

TEntryKind KindAt(int iFolder, const std::string& sName) {
    struct stat st {};
    if (::fstatat(iFolder, sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ekMissing : ekOther;
    // A link is seen as itself rather than its target, so it falls into ekOther.
    return S_ISREG(st.st_mode) ? ekRegularFile : S_ISDIR(st.st_mode) ? ekFolder : ekOther;
}

TFileDescriptor Looked(TFileDescriptor fd, struct stat& st) {
    // Reset keeps fstat's errno for a caller that finds nothing held.
    if (fd.IsOpen() && ::fstat(fd.Get(), &st) != 0)
        fd.Reset();
    return fd;
}

} // namespace

TEntryKind EntryKind(const std::string& sPath) {
    return sPath.empty() ? ekMissing : KindAt(AT_FDCWD, sPath);
}

TEntryKind EntryKindAt(const TFileDescriptor& folder, const std::string& sName) {
    return KindAt(folder.Get(), sName);
}

TFileDescriptor OpenNoFollow(const std::string& sPath, int iFlags, struct stat& st, mode_t iMode) {
    return Looked(OpenFile(sPath, iFlags | O_NOFOLLOW | O_NONBLOCK, iMode), st);
}

TFileDescriptor OpenNoFollowAt(const TFileDescriptor& folder, const std::string& sName, int iFlags,
                               struct stat& st, mode_t iMode) {
    return Looked(OpenFileAt(folder, sName, iFlags | O_NOFOLLOW | O_NONBLOCK, iMode), st);
}
