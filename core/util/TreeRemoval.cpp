#include "util/TreeRemoval.h"

#include "util/FileDescriptor.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cOpenFolder = O_RDONLY | O_DIRECTORY;

TRemovalError Failure(const std::string& sPath, int iError) {
    return sPath + ": " + std::strerror(iError);
}

void Keep(TRemovalError& error, TRemovalError next) {
    if (error.empty())
        error = std::move(next);
}

// The names in an open folder; the caller's descriptor stays open.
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
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

void RemoveEntry(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                 dev_t device, std::optional<uid_t> owner, TRemovalError& error);

void RemoveContents(const TFileDescriptor& folder, const std::string& sPath, dev_t device,
                    TRemovalError& error) {
    for (const std::string& name : EntryNames(folder, sPath, error))
        RemoveEntry(folder, name, sPath + "/" + name, device, std::nullopt, error);
}

// Removes one entry of an open folder: anything but a folder is unlinked (a link as a link); a folder is
// emptied first. The first failure is kept and the rest goes on, so as much as possible goes.
void RemoveEntry(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                 dev_t device, std::optional<uid_t> owner, TRemovalError& error) {
    struct stat st {};
    if (::fstatat(parent.Get(), sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            Keep(error, Failure(sPath, errno));
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent.Get(), sName.c_str(), 0) != 0 && errno != ENOENT)
            Keep(error, Failure(sPath, errno));
        return;
    }
    const TFileDescriptor folder = OpenFileAt(parent, sName, cOpenFolder | O_NOFOLLOW);
    if (!folder.IsOpen()) {
        if (errno != ENOENT)
            Keep(error, Failure(sPath, errno));
        return;
    }
    // What was opened is what gets emptied: the checks look at the open folder itself.
    if (::fstat(folder.Get(), &st) != 0) {
        Keep(error, Failure(sPath, errno));
        return;
    }
    if (st.st_dev != device) {
        Keep(error, sPath + " is on another file system; it was left alone");
        return;
    }
    if (owner && st.st_uid != *owner) {
        Keep(error, sPath + " belongs to another user; it was left alone");
        return;
    }
    RemoveContents(folder, sPath, device, error);
    if (::unlinkat(parent.Get(), sName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        Keep(error, Failure(sPath, errno));
}

// The walk stays on the file system of the entry it starts from.
TRemovalError RemoveTop(const TFileDescriptor& parent, const std::string& sName, const std::string& sPath,
                        std::optional<uid_t> owner) {
    struct stat top {};
    if (::fstatat(parent.Get(), sName.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? TRemovalError() : Failure(sPath, errno);
    TRemovalError error;
    RemoveEntry(parent, sName, sPath, top.st_dev, owner, error);
    return error;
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
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        path += "/" + names[i];
        TFileDescriptor next = OpenFileAt(current, names[i], cOpenFolder | O_NOFOLLOW);
        if (!next.IsOpen()) {
            const int err = errno;
            if (err == ENOENT)
                return {};
            struct stat st {};
            if (::fstatat(current.Get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                return path + " is a link; it was not followed";
            return Failure(path, err);
        }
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

TRemovalError DeleteEmptyFolder(const std::string& sPath) {
    if (::rmdir(WithoutTrailingSlashes(sPath).c_str()) != 0 && errno != ENOENT)
        return Failure(WithoutTrailingSlashes(sPath), errno);
    return {};
}
