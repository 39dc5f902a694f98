/*
 * Decides whether paths and names may be used inside an archive tree. EveryPart splits a path at
 * its "/"s and feeds the parts to a test; IsPlainName and IsCleanAbsolute use it to refuse empty,
 * ".", ".." and control-character parts. ResolveExisting resolves links in the longest prefix of a
 * path that exists and keeps the rest as written. IsArchiveFolderInTree checks a folder twice:
 * first as written against the target's "Tolvane/Archive/" root, then again after resolving links
 * on both sides. IsSafeStoredFileName accepts a plain name, or a plain name under a single
 * "backupSnapshot/" folder.
 */
#include "archive/ArchivePaths.h"

#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <climits>
#include <cstdlib>

namespace {

// The name must be usable as one directory entry: not empty, at most NAME_MAX bytes, not "." or
// "..", with no "/", and with no byte below 0x20 and no 0x7F.
bool IsPlainName(std::string_view s) {
    if (s.empty() || s.size() > NAME_MAX || s == "." || s == ".." || s.find('/') != std::string_view::npos)
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Calls test(part, last) on each part of the path between its "/"s from position start on, empty parts
// included; false at the first part the test refuses.
template <class TTest> bool EveryPart(std::string_view s, size_t start, TTest test) {
    // Using "<=" lets a trailing "/" yield one final empty part; from position 1, "/a/" gives "a"
    // (not last), then "" (last).
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string_view::npos)
            end = s.size();
        if (!test(s.substr(start, end - start), end == s.size()))
            return false;
        start = end + 1;
    }
    return true;
}

// No empty, "." or ".." part anywhere after the leading "/".
bool IsCleanAbsolute(const std::string& s) {
    if (s.empty() || s[0] != '/' || !FitsPlatformPathLimits(s))
        return false;
    return EveryPart(s, 1, [](std::string_view part, bool last) {
        // An empty part is allowed only as the last one, which is a trailing "/"; "/a//b" is
        // refused at its middle empty part.
        if ((part.empty() && !last) || part == "." || part == "..")
            return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F)
                return false;
        return true;
    });
}

// The path with its links resolved for the part that exists; the rest is appended as written.
std::string ResolveExisting(const std::string& sPath) {
    std::string existing = sPath;
    std::string rest;
    while (!existing.empty() && existing != "/") {
        char buf[PATH_MAX];
        if (::realpath(existing.c_str(), buf))
            return IncludeTrailingPathDelimiter(buf) + rest;
        // The search starts before the last character so a trailing "/" is skipped: for "/x/y/" it
        // finds the "/" before "y", then rest becomes "y/" and existing becomes "/x/".
        const auto pos = existing.find_last_of('/', existing.size() - 2);
        if (pos == std::string::npos)
            break;
        rest = existing.substr(pos + 1) + rest;
        existing = existing.substr(0, pos + 1);
    }
    // When no prefix resolves, the path comes back as written, with a trailing "/".
    return IncludeTrailingPathDelimiter(existing) + rest;
}

} // namespace

bool FitsPlatformPathLimits(std::string_view sPath) {
    // The length must be strictly below PATH_MAX, and every part, empty ones included, must be at
    // most NAME_MAX bytes.
    return sPath.size() < PATH_MAX &&
           EveryPart(sPath, 0, [](std::string_view part, bool) { return part.size() <= NAME_MAX; });
}

std::string ArchiveTreeRoot(const std::string& sTarget) {
    return IncludeTrailingPathDelimiter(sTarget) + "Tolvane/Archive/";
}

bool IsArchiveFolderInTree(const std::string& sFolder, const std::string& sTarget) {
    if (sTarget.empty() || !IsCleanAbsolute(sFolder) ||
        !IsCleanAbsolute(IncludeTrailingPathDelimiter(sTarget)))
        return false;
    const std::string root = ArchiveTreeRoot(sTarget);
    const std::string folder = IncludeTrailingPathDelimiter(sFolder);
    // The folder must be strictly longer than the root, so the root itself is refused, and it must
    // start with the root.
    if (folder.size() <= root.size() || !StartsWith(folder, root))
        return false;
    const std::string realRoot = ResolveExisting(root);
    const std::string realFolder = ResolveExisting(folder);
    // The check is repeated after links are resolved, so a link inside the tree that leads
    // elsewhere makes the folder fall outside the resolved root.
    return realFolder.size() > realRoot.size() && StartsWith(realFolder, realRoot);
}

bool IsSafeStoredFileName(std::string_view sName) {
    // Only one level of "backupSnapshot/" is taken off, so "backupSnapshot/a/b" is refused,
    // because the rest contains "/".
    constexpr std::string_view snapshotPrefix = "backupSnapshot/";
    if (sName.starts_with(snapshotPrefix))
        return IsPlainName(sName.substr(snapshotPrefix.size()));
    return IsPlainName(sName);
}
