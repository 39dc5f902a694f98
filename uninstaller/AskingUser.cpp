/*
 * Finds the user a root run acts for, and that user's home. SUDO_UID is tried first, then
 * PKEXEC_UID, keeping the first that names an account with a home. Failing those, it uses HOME
 * with the effective id, then the effective id's own account, and last the effective id with an
 * empty home. Test builds can replace both answers through static overrides.
 */
#include "uninstaller/AskingUser.h"

#include "util/StringUtil.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

#ifdef TOLVANE_TEST_HOOKS
std::optional<uid_t>& OverriddenUserId() {
    static std::optional<uid_t> uid;
    return uid;
}

std::optional<TAskingUser>& OverriddenAskingUser() {
    static std::optional<TAskingUser> user;
    return user;
}
#endif

std::string Environment(const char* sName) {
    const char* value = std::getenv(sName);
    return value ? value : "";
}

// The account of a user id given in the environment, when the text is a number naming an account with
// a home folder.
std::optional<TAskingUser> AccountOf(const std::string& sUid) {
    long long id = 0;
    // Only a non-empty run of digits that TryStrToInt64 also accepts reaches the account lookup.
    if (sUid.empty() || sUid.find_first_not_of("0123456789") != std::string::npos || !TryStrToInt64(sUid, id))
        return std::nullopt;
    // A fixed 16384-byte buffer; a lookup that fails, or that finds no account or no home, gives
    // nullopt.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(id), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    return TAskingUser{found->pw_uid, found->pw_dir};
}

} // namespace

TAskingUser AskingUser() {
#ifdef TOLVANE_TEST_HOOKS
    if (OverriddenAskingUser())
        return *OverriddenAskingUser();
#endif
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"})
        if (const std::optional<TAskingUser> user = AccountOf(Environment(name)))
            return *user;
    const std::string home = Environment("HOME");
    if (!home.empty())
        return TAskingUser{::geteuid(), home};
    // HOME is empty here, so the home comes from the account of the effective id.
    return AccountOf(std::to_string(::geteuid())).value_or(TAskingUser{::geteuid(), ""});
}

#ifdef TOLVANE_TEST_HOOKS
uid_t EffectiveUserId() {
    return OverriddenUserId().value_or(::geteuid());
}

void SetEffectiveUserIdForTests(std::optional<uid_t> uid) {
    OverriddenUserId() = uid;
}

void SetAskingUserForTests(std::optional<TAskingUser> user) {
    OverriddenAskingUser() = std::move(user);
}
#else
uid_t EffectiveUserId() {
    return ::geteuid();
}
#endif
