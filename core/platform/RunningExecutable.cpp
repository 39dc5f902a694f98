/*
 * Finds this process's executable: from the loader on macOS, resolved through realpath, and from
 * the /proc/self/exe link elsewhere.
 */
#include "platform/RunningExecutable.h"

#include <filesystem>

#ifdef __APPLE__
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mach-o/dyld.h>
#endif

std::string RunningExecutablePath() {
#ifdef __APPLE__
    char raw[PATH_MAX];
    uint32_t size = sizeof raw;
    char resolved[PATH_MAX];
    // A path longer than PATH_MAX makes _NSGetExecutablePath fail, which gives an empty result.
    if (_NSGetExecutablePath(raw, &size) != 0 || !::realpath(raw, resolved))
        return {};
    return resolved;
#else
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
#endif
}
