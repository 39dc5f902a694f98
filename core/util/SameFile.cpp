#include "util/SameFile.h"

#include <filesystem>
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

// The path with the links of the part that can be looked at resolved, and the rest taken as written.
std::string ResolvedForm(const std::string& sPath) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(sPath, ec);
    return (ec ? std::filesystem::path(sPath) : resolved).lexically_normal().string();
}

} // namespace

bool IsSameFile(const std::string& sPath, const std::string& sOther) {
    if (sPath.empty() || sOther.empty() || sPath[0] != '/' || sOther[0] != '/')
        return false;
    const std::optional<TFileIdentity> file = IdentityOf(sPath);
    const std::optional<TFileIdentity> other = IdentityOf(sOther);
    if (file && other)
        return *file == *other;
    return ResolvedForm(sPath) == ResolvedForm(sOther);
}
