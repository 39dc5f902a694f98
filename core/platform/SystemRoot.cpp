/*
 * Holds the system-root prefix from TOLVANE_ROOT in a function-local static, read on first use and
 * read again by Reload.
 */
#include "platform/SystemRoot.h"

#include <cstdlib>

namespace {

std::string ReadPrefix() {
    const char* p = std::getenv("TOLVANE_ROOT");
    std::string s = p ? p : "";
    // Trailing slashes are dropped so that joining with an absolute path leaves one slash:
    // "/tmp/r//" becomes "/tmp/r".
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

std::string& Stored() {
    static std::string s = ReadPrefix();
    return s;
}

} // namespace

namespace TSystemRoot {

const std::string& Prefix() {
    return Stored();
}

std::string Path(const std::string& sAbsolute) {
    // Plain concatenation, so sAbsolute must start with "/" to give a path below the prefix.
    return Stored() + sAbsolute;
}

void Reload() {
    Stored() = ReadPrefix();
}

} // namespace TSystemRoot
