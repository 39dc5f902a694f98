#include "util/SameFile.h"

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

using TFileIdentity = std::pair<dev_t, ino_t>;

// The file the path leads to, links followed; none when the thread cannot look at it.
std::optional<TFileIdentity> IdentityOf(const std::string& sPath) {
    struct stat st {};
    if (::stat(sPath.c_str(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino};
}

bool NamesAFile(const std::string& sPath) {
    return !sPath.empty() && sPath[0] == '/';
}

} // namespace

TSameFile IsSameFile(const std::string& sPath, const std::string& sOther) {
    // A path relative to a folder nobody named, or none at all, may be either file.
    if (!NamesAFile(sPath) || !NamesAFile(sOther))
        return TSameFile::sfCannotTell;
    if (sPath == sOther)
        return TSameFile::sfSame;
    const std::optional<TFileIdentity> file = IdentityOf(sPath);
    const std::optional<TFileIdentity> other = IdentityOf(sOther);
    if (!file || !other)
        return TSameFile::sfCannotTell;
    return *file == *other ? TSameFile::sfSame : TSameFile::sfDifferent;
}
