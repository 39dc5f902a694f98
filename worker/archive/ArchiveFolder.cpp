/*
 * Holds an archive folder open by descriptor and reaches every entry relative to it. The
 * constructor strips trailing slashes, opens the parent, then opens the folder itself without
 * following a link and records whether nothing was there. Place turns a stored name into the
 * descriptor of the folder holding its last element plus that element, opening each "/"-separated
 * step without following links. Every query and removal then acts on Folder() and leaf, never on a
 * path.
 */
#include "worker/archive/ArchiveFolder.h"

#include "util/TreeRemoval.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int cOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

} // namespace

TArchiveFolder::TArchiveFolder(const std::string& sFolder) {
    std::string folder = sFolder;
    // The size check keeps a lone "/" intact; "/a/b//" becomes "/a/b", so m_path is "/a/b/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_path = folder + "/";
    const auto slash = folder.rfind('/');
    // "/a/b" gives parent "/a" and name "b"; "b" gives parent "." and name "b"; "/b" has its slash
    // at 0, so the parent is "/".
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    m_name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    m_parent = OpenFile(parent, O_RDONLY | O_DIRECTORY);
    if (m_parent.IsOpen())
        m_fd = OpenFileAt(m_parent, m_name, cOpenFolder);
    // errno is read straight after the open that failed, whether that was the parent's or the
    // folder's, so ENOENT from either step marks the folder missing.
    m_bMissing = !m_fd.IsOpen() && errno == ENOENT;
}

TArchiveFolder::TPlace TArchiveFolder::Place(const std::string& sName) const {
    TPlace place;
    place.held = &m_fd;
    // When the held folder is not open, a missing folder reports ENOENT, so Kind says ekMissing,
    // and anything else reports EBADF.
    place.error = m_bMissing ? ENOENT : EBADF;
    size_t start = 0;
    // For "backupSnapshot/x", backupSnapshot is opened from m_fd and the leaf is "x". After a
    // failed step, Folder() is not open, so the next pass stops with that step's errno kept.
    for (size_t slash; (slash = sName.find('/', start)) != std::string::npos; start = slash + 1) {
        if (!place.Folder().IsOpen())
            break;
        TFileDescriptor next = OpenFileAt(place.Folder(), sName.substr(start, slash - start), cOpenFolder);
        if (!next.IsOpen())
            place.error = errno;
        // The folder just opened becomes the base for the next element.
        place.sub = std::move(next);
        place.bInSub = true;
    }
    place.leaf = sName.substr(start);
    return place;
}

TEntryKind TArchiveFolder::Kind(const std::string& sName) const {
    const TPlace place = Place(sName);
    if (!place.Folder().IsOpen())
        return place.error == ENOENT ? ekMissing : ekOther;
    return EntryKindAt(place.Folder(), place.leaf);
}

uint64_t TArchiveFolder::Size(const std::string& sName) const {
    const TPlace place = Place(sName);
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link report its own size, not its target's.
    return place.Folder().IsOpen() &&
                   ::fstatat(place.Folder().Get(), place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? static_cast<uint64_t>(st.st_size)
               : 0;
}

TFileDescriptor TArchiveFolder::OpenRegularFile(const std::string& sName, struct stat& st) const {
    const TPlace place = Place(sName);
    if (!place.Folder().IsOpen())
        return {};
    TFileDescriptor fd = OpenNoFollowAt(place.Folder(), place.leaf, O_RDONLY, st);
    // A descriptor that opened but is not a regular file is dropped, so callers get nothing open.
    if (!fd.IsOpen() || !S_ISREG(st.st_mode))
        return {};
    return fd;
}

bool TArchiveFolder::Remove(const std::string& sName, const TFileIoSeam* pSeam) const {
    const TPlace place = Place(sName);
    // An unreachable folder counts as removed only when it is missing.
    if (!place.Folder().IsOpen())
        return place.error == ENOENT;
    const TEntryKind kind = EntryKindAt(place.Folder(), place.leaf);
    // Folders and missing entries are not unlinked. unlinkat's return is ignored because the kind
    // is looked at again below.
    if (kind != ekMissing && kind != ekFolder)
        (pSeam && pSeam->unlinkat ? pSeam->unlinkat : ::unlinkat)(place.Folder().Get(), place.leaf.c_str(),
                                                                  0);
    return EntryKindAt(place.Folder(), place.leaf) == ekMissing;
}

std::string TArchiveFolder::RemoveTree(const std::string& sName) const {
    const TPlace place = Place(sName);
    if (!place.Folder().IsOpen())
        return place.error == ENOENT ? std::string() : m_path + sName + ": the folder cannot be opened";
    return RemoveTreeAt(place.Folder(), place.leaf, m_path + sName);
}

std::vector<std::string> TArchiveFolder::Names() const {
    if (!m_fd.IsOpen())
        return {};
    std::string error;
    return EntryNames(m_fd, m_path, error);
}

bool TArchiveFolder::MakeFolder(const std::string& sName) const {
    return m_fd.IsOpen() && ::mkdirat(m_fd.Get(), sName.c_str(), 0700) == 0;
}

bool TArchiveFolder::RemoveFolder() const {
    if (!m_fd.IsOpen())
        return m_bMissing;
    // Passes the parent, the name and the held descriptor together.
    return RemoveEmptyFolderAt(m_parent, m_name, m_fd);
}
