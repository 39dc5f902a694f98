#include "util/TreeRemoval.h"

#include "util/FileDescriptor.h"
#include "util/FileSystem.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cOpenFolder = O_RDONLY | O_DIRECTORY;

TRemovalError Failure(const std::string& sPath, int iError) {
    return sPath + ": " + std::strerror(iError);
}

TRemovalError AnotherMount(const std::string& sPath) {
    return sPath + " is another mount; it was left alone";
}

TRemovalError MountUnknown(const std::string& sPath) {
    return sPath + ": its mount cannot be told; it was left alone";
}

void Keep(TRemovalError& error, TRemovalError next) {
    if (error.empty())
        error = std::move(next);
}

} // namespace

std::vector<std::string> EntryNames(const TFileDescriptor& folder, const std::string& sPath,
                                    TRemovalError& error) {
    std::vector<std::string> names;
    const int copy = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        Keep(error, Failure(sPath, errno));
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    // The copy shares the folder's reading position with the caller's descriptor: a listing starts afresh.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

namespace {

// The mount an open file lies on. Two mounts of one file system (a bind mount) share the device number,
// so only the mount's own identity tells them apart.
std::optional<uint64_t> MountIdOf(int fd) {
#ifdef STATX_MNT_ID
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 && (stx.stx_mask & STATX_MNT_ID))
        return stx.stx_mnt_id;
#endif
#ifdef __linux__
    // A kernel or C library whose statx cannot tell the mount names it in the descriptor's information.
    std::string info;
    if (TReadOnlyFile("/proc/self/fdinfo/" + std::to_string(fd)).ReadAll(64 * 1024, info))
        for (const std::string& line : SplitLines(info))
            if (unsigned long long id = 0;
                line.starts_with("mnt_id:") && TryStrToUInt64(Trim(line.substr(7)), id))
                return id;
    return std::nullopt;
#else
    // Elsewhere the device number alone tells mounts apart.
    return 0;
#endif
}

// The file system and the mount an open folder lies on.
struct TMountIdentity {
    dev_t device;
    uint64_t mount;
    bool operator==(const TMountIdentity&) const = default;
};

std::optional<TMountIdentity> MountIdentityOf(const TFileDescriptor& folder) {
    struct stat st {};
    if (::fstat(folder.Get(), &st) != 0)
        return std::nullopt;
    const std::optional<uint64_t> mount = MountIdOf(folder.Get());
    if (!mount)
        return std::nullopt;
    return TMountIdentity{st.st_dev, *mount};
}

// What a walk stays inside: the mount (and file system) of the folder it starts in and, below a user's
// folder, what that user owns. The first failure is kept and the rest goes on, so as much as possible goes.
struct TWalk {
    TMountIdentity anchor;
    std::optional<uid_t> owner;
    TRemovalError error;
};

void RemoveEntry(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                 TWalk& walk);

void RemoveContents(const TFileDescriptor& folder, const std::string& sPath, TWalk& walk) {
    for (const std::string& name : EntryNames(folder, sPath, walk.error))
        RemoveEntry(folder, name, sPath + "/" + name, walk);
}

// Removes one entry of an open folder: anything but a folder is unlinked (a link as a link); a folder is
// emptied first.
void RemoveEntry(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                 TWalk& walk) {
    struct stat st {};
    if (::fstatat(parent.Get(), sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            Keep(walk.error, Failure(sPath, errno));
        return;
    }
    if (walk.owner && st.st_uid != *walk.owner) {
        Keep(walk.error, sPath + " belongs to another user; it was left alone");
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent.Get(), sName.c_str(), 0) != 0 && errno != ENOENT)
            Keep(walk.error, Failure(sPath, errno));
        return;
    }
    const TFileDescriptor folder = OpenFileAt(parent, sName, cOpenFolder | O_NOFOLLOW);
    if (!folder.IsOpen()) {
        if (errno != ENOENT)
            Keep(walk.error, Failure(sPath, errno));
        return;
    }
    // What was opened is what gets emptied: the checks look at the open folder itself.
    if (::fstat(folder.Get(), &st) != 0) {
        Keep(walk.error, Failure(sPath, errno));
        return;
    }
    if (MountIdentityOf(folder) != walk.anchor) {
        Keep(walk.error, AnotherMount(sPath));
        return;
    }
    if (walk.owner && st.st_uid != *walk.owner) {
        Keep(walk.error, sPath + " belongs to another user; it was left alone");
        return;
    }
    RemoveContents(folder, sPath, walk);
    if (::unlinkat(parent.Get(), sName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        Keep(walk.error, Failure(sPath, errno));
}

// The walk stays on the mount of the folder the entry lies in.
TRemovalError RemoveTop(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                        std::optional<uid_t> owner) {
    const std::optional<TMountIdentity> anchor = MountIdentityOf(parent);
    if (!anchor)
        return MountUnknown(sPath);
    TWalk walk{*anchor, owner, {}};
    RemoveEntry(parent, sName, sPath, walk);
    return walk.error;
}

// Opens the folder sName of an open folder on the way down, without following a link, and only when it lies
// on the anchor's mount: a mount on the way (a bind mount of another user's folder) is never entered.
TFileDescriptor OpenOnTheWay(const TFileDescriptor& current, const std::string& sName,
                             const std::string& sPath, const TMountIdentity& anchor, TRemovalError& error) {
    TFileDescriptor next = OpenFileAt(current, sName, cOpenFolder | O_NOFOLLOW);
    if (!next.IsOpen()) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT)
            error.clear();
        else if (::fstatat(current.Get(), sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(st.st_mode))
            error = sPath + " is a link; it was not followed";
        else
            error = Failure(sPath, err);
        return next;
    }
    const std::optional<TMountIdentity> mount = MountIdentityOf(next);
    if (!mount) {
        error = MountUnknown(sPath);
        return TFileDescriptor();
    }
    if (*mount != anchor) {
        error = AnotherMount(sPath);
        return TFileDescriptor();
    }
    return next;
}

std::string WithoutTrailingSlashes(std::string sPath) {
    while (sPath.size() > 1 && sPath.back() == '/')
        sPath.pop_back();
    return sPath;
}

} // namespace

TRemovalError DeleteFileNoFollow(const std::string& sPath) {
    const std::string path = WithoutTrailingSlashes(sPath);
    const TFileDescriptor parent = OpenFile(ExtractFilePath(path), cOpenFolder);
    if (!parent.IsOpen())
        return errno == ENOENT ? TRemovalError() : Failure(ExtractFilePath(path), errno);
    if (::unlinkat(parent.Get(), ExtractFileName(path).c_str(), 0) != 0 && errno != ENOENT)
        return Failure(path, errno);
    return {};
}

TRemovalError DeleteTreeNoFollow(const std::string& sAnchor, const std::string& sRelative,
                                 std::optional<uid_t> owner) {
    std::vector<std::string> names;
    for (const std::string& name : SplitString(sRelative, '/'))
        if (!name.empty())
            names.push_back(name);
    if (names.empty())
        return sAnchor + " is not below its anchor";
    std::string path = WithoutTrailingSlashes(sAnchor);
    TFileDescriptor current = OpenFile(path, cOpenFolder);
    if (!current.IsOpen())
        return errno == ENOENT ? TRemovalError() : Failure(path, errno);
    const std::optional<TMountIdentity> anchor = MountIdentityOf(current);
    if (!anchor)
        return MountUnknown(path);
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        path += "/" + names[i];
        TRemovalError error;
        TFileDescriptor next = OpenOnTheWay(current, names[i], path, *anchor, error);
        if (!next.IsOpen())
            return error;
        current = std::move(next);
    }
    return RemoveTop(current, names.back(), path + "/" + names.back(), owner);
}

TRemovalError RemoveTreeAt(const TFileDescriptor& folder, const std::string& sName,
                           const std::string& sShown) {
    return RemoveTop(folder, sName, sShown, std::nullopt);
}

TRemovalError DeleteTreeNoFollow(const std::string& sPath) {
    const std::string path = WithoutTrailingSlashes(sPath);
    return DeleteTreeNoFollow(ExtractFilePath(path), ExtractFileName(path));
}

bool RemoveEmptyFolderAt(const TFileDescriptor& parent, const std::string& sName,
                         const TFileDescriptor& held) {
    struct stat heldSt {
    }, named{};
    if (::fstat(held.Get(), &heldSt) != 0 ||
        ::fstatat(parent.Get(), sName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        heldSt.st_dev != named.st_dev || heldSt.st_ino != named.st_ino)
        return false;
    return ::unlinkat(parent.Get(), sName.c_str(), AT_REMOVEDIR) == 0;
}

TRemovalError DeleteEmptyFolder(const std::string& sPath) {
    if (::rmdir(WithoutTrailingSlashes(sPath).c_str()) != 0 && errno != ENOENT)
        return Failure(WithoutTrailingSlashes(sPath), errno);
    return {};
}
