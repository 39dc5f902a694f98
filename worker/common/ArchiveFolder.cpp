/*
 * Works inside one archive folder through held descriptors rather than paths. The constructor
 * opens the parent, then the folder without following a link. Place resolves every name from the
 * held folder one step at a time, and no step goes through a link. Kind, Size, OpenRegularFile,
 * Remove and RemoveTree all go through Place. RemoveFolder removes the folder only while its name
 * in the parent still names the one held.
 */
#include "worker/common/ArchiveFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Deeper than any archive is laid out; a disk that nests further is not walked past it.
constexpr int cMaxDepth = 32;

// O_NOFOLLOW with O_DIRECTORY makes a link or a non-folder fail to open; the open is retried while
// a signal interrupts it.
TFileDescriptor OpenFolderAt(int folder, const std::string& sName) {
    int fd;
    while ((fd = ::openat(folder, sName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0 &&
           errno == EINTR) {
    }
    return TFileDescriptor(fd);
}

// A negative folder fails without a call; a link is looked at as itself, never as its target.
bool StatAt(int folder, const std::string& sName, struct stat& st) {
    return folder >= 0 && ::fstatat(folder, sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> EntryNames(int folder) {
    std::vector<std::string> names;
    // fdopendir takes the descriptor and closedir closes it, so a duplicate is handed over and the
    // caller's folder stays open.
    const int fd = ::dup(folder);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes what lies at sName in folder: a folder with everything in it, anything else as itself.
void RemoveTreeAt(int folder, const std::string& sName, int iDepth) {
    struct stat st {};
    if (!StatAt(folder, sName, st))
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(folder, sName.c_str(), 0);
        return;
    }
    // A folder cMaxDepth deep is left in place, and so are its ancestors, because a folder is
    // removed only when it is empty.
    const TFileDescriptor sub = OpenFolderAt(folder, sName);
    if (!sub.IsOpen() || iDepth >= cMaxDepth)
        return;
    for (const std::string& name : EntryNames(sub.Get()))
        RemoveTreeAt(sub.Get(), name, iDepth + 1);
    ::unlinkat(folder, sName.c_str(), AT_REMOVEDIR);
}

} // namespace

// Example: "/Vol/Backups/Slot1//" gives m_path "/Vol/Backups/Slot1/", parent "/Vol/Backups" and
// name "Slot1"; a name with no slash takes "." as its parent. m_bMissing is set only when no
// folder was opened and errno reads ENOENT.
TArchiveFolder::TArchiveFolder(const std::string& sFolder) {
    std::string folder = sFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_path = folder + "/";
    const auto slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    m_name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    m_parent = OpenFile(parent, O_RDONLY | O_DIRECTORY);
    if (m_parent.IsOpen())
        m_fd = OpenFolderAt(m_parent.Get(), m_name);
    m_bMissing = !m_fd.IsOpen() && errno == ENOENT;
}

// For "a/b/f", opens a, then b, from the held folder and leaves leaf "f". When a step fails,
// folder turns negative and error keeps that step's errno. With no held folder, error is ENOENT
// only if the folder was missing.
TArchiveFolder::TPlace TArchiveFolder::Place(const std::string& sName) const {
    TPlace place;
    place.folder = m_fd.Get();
    place.error = m_bMissing ? ENOENT : EBADF;
    size_t start = 0;
    for (size_t slash; (slash = sName.find('/', start)) != std::string::npos; start = slash + 1) {
        if (place.folder < 0)
            break;
        TFileDescriptor next = OpenFolderAt(place.folder, sName.substr(start, slash - start));
        if (!next.IsOpen())
            place.error = errno;
        place.owned = std::move(next);
        place.folder = place.owned.Get();
    }
    place.leaf = sName.substr(start);
    return place;
}

TEntryKind TArchiveFolder::Kind(const std::string& sName) const {
    const TPlace place = Place(sName);
    struct stat st {};
    if (place.folder < 0)
        return place.error == ENOENT ? ekMissing : ekOther;
    if (!StatAt(place.folder, place.leaf, st))
        return errno == ENOENT ? ekMissing : ekOther;
    return S_ISREG(st.st_mode) ? ekRegularFile : S_ISDIR(st.st_mode) ? ekFolder : ekOther;
}

uint64_t TArchiveFolder::Size(const std::string& sName) const {
    const TPlace place = Place(sName);
    struct stat st {};
    return StatAt(place.folder, place.leaf, st) ? static_cast<uint64_t>(st.st_size) : 0;
}

// O_NONBLOCK keeps the open of a FIFO from waiting; fstat on the opened descriptor checks that
// what was opened is a regular file.
TFileDescriptor TArchiveFolder::OpenRegularFile(const std::string& sName, struct stat& st) const {
    const TPlace place = Place(sName);
    if (place.folder < 0)
        return {};
    TFileDescriptor fd;
    int raw;
    while ((raw = ::openat(place.folder, place.leaf.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == EINTR) {
    }
    fd.Reset(raw);
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return fd;
}

// True when nothing stays at the name. A missing archive folder counts as removed, while a folder
// at the name is not removed by unlinkat without flags and gives false.
bool TArchiveFolder::Remove(const std::string& sName) const {
    const TPlace place = Place(sName);
    if (place.folder < 0)
        return place.error == ENOENT;
    struct stat st {};
    if (StatAt(place.folder, place.leaf, st))
        ::unlinkat(place.folder, place.leaf.c_str(), 0);
    return !StatAt(place.folder, place.leaf, st) && errno == ENOENT;
}

void TArchiveFolder::RemoveTree(const std::string& sName) const {
    const TPlace place = Place(sName);
    if (place.folder >= 0)
        RemoveTreeAt(place.folder, place.leaf, 0);
}

bool TArchiveFolder::RemoveFolder() const {
    if (!m_fd.IsOpen())
        return m_bMissing;
    struct stat held {
    }, named{};
    // Only the folder held: another one put in its place since is not this job's to remove.
    if (::fstat(m_fd.Get(), &held) != 0 || !StatAt(m_parent.Get(), m_name, named) ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return false;
    return ::unlinkat(m_parent.Get(), m_name.c_str(), AT_REMOVEDIR) == 0;
}
