/*
 * Collects the desktop user's login name, group and full name through the id tool and stores all
 * three with one database call. On a Darwin kernel older than 14, the full name is taken from the
 * account line that "id -P" prints.
 */
#include "desktop/startup/CurrentUser.h"

#include "db/AppDBSystem.h"
#include "shell/ToolWrappers.h"
#include "util/StringUtil.h"

#ifdef __APPLE__
#include <sys/utsname.h>

namespace {

// "id -F" exists from macOS 10.10 on, whose kernel is Darwin 14.
bool IdKnowsFullName() {
    utsname u{};
    long long major = 0;
    // The Darwin major number is the release text before its first dot; a release that cannot be
    // read or converted counts as too old.
    return ::uname(&u) == 0 && TryStrToInt64(SplitString(u.release, '.')[0], major) && major >= 14;
}

} // namespace
#endif

std::string GetCurrentUserName() {
    return runId("-un");
}

std::string GetCurrentUserGroup() {
    return runId("-gn");
}

std::string FullNameFromAccountLine(const std::string& sLine) {
    const std::vector<std::string> fields = SplitString(sLine, ':');
    return fields.size() > 8 ? fields[7] : std::string();
}

std::string FullUserName() {
#ifdef __APPLE__
    if (!IdKnowsFullName())
        return FullNameFromAccountLine(runId("-P"));
#endif
    return runId("-F");
}

void storeCurrentUser() {
    const std::string name = GetCurrentUserName();
    const std::string group = GetCurrentUserGroup();
    TAppDB::SystemSetUserID(name, group, FullUserName());
}
