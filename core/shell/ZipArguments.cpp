/*
 * Escapes file names for zip and unzip command lines and include lists, so that they are matched
 * literally.
 */
#include "shell/ZipArguments.h"

namespace {

bool IsWildcard(char c) {
    return c == '[' || c == '*' || c == '?';
}

} // namespace

std::string ZipListEntry(const std::string& sName) {
    std::string out;
    for (char c : sName) {
        // For example, "a*b\c" becomes "a\*b\\c".
        if (c == '\\' || IsWildcard(c))
            out += '\\';
        out += c;
    }
    return out;
}

std::string ZipArchiveArgument(const std::string& sZipPath) {
    // An empty name gives "./"; the prefix also keeps a name starting with "-" from being read as
    // an option.
    return !sZipPath.empty() && sZipPath[0] == '/' ? sZipPath : "./" + sZipPath;
}

std::string UnzipArchiveArgument(const std::string& sZipPath) {
    const std::string path = ZipArchiveArgument(sZipPath);
    bool wild = false;
    for (char c : path)
        wild = wild || IsWildcard(c);
    if (!wild)
        return path;
    // unzip reads the folder part as written and matches only the name against the folder's entries.
    const size_t nameStart = path.rfind('/') + 1;
    std::string out = path.substr(0, nameStart);
    for (char c : path.substr(nameStart)) {
        if (c == '\\')
            out += "\\\\";
        else if (IsWildcard(c))
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

std::string UnzipMemberArgument(const std::string& sMember) {
    const std::string escaped = ZipListEntry(sMember);
    return !escaped.empty() && escaped[0] == '-' ? "\\" + escaped : escaped;
}
