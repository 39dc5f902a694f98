/*
 * Names the worker's service definition file for each platform and places it below the system-root
 * prefix.
 */
#include "platform/ServiceDaemon.h"

#include "platform/SystemRoot.h"
#include "util/FileSystem.h"

#include <sys/stat.h>

namespace {

#ifdef __APPLE__
constexpr const char* cServiceFolder = "/Library/LaunchDaemons/";
constexpr const char* cServiceFileName = "com.quorvex.launchd.tolvane.plist";
#else
constexpr const char* cServiceFolder = "/etc/systemd/system/";
constexpr const char* cServiceFileName = "tolvane-worker.service";
#endif

} // namespace

// For example, with TOLVANE_ROOT=/tmp/r on Linux the result is
// /tmp/r/etc/systemd/system/tolvane-worker.service.
std::string ServiceDaemonFilePath() {
    return TSystemRoot::Path(std::string(cServiceFolder) + cServiceFileName);
}

bool ServiceDaemonFileExists() {
    return FileExists(ServiceDaemonFilePath());
}

std::string ServiceDaemonName() {
    return cServiceFileName;
}

bool ServiceManagerRunning() {
#ifdef __APPLE__
    return true;
#else
    // The test systemd itself documents (sd_booted): the folder, not a link to one.
    struct stat st {};
    // lstat rather than stat, so a symbolic link to a folder does not count. The path is also
    // taken below the system root, so tests can stage it.
    return ::lstat(TSystemRoot::Path("/run/systemd/system").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}
