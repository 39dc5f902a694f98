#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Whom the removal is for. The uninstaller runs as root through sudo or pkexec, which keep the asking
// user's id in SUDO_UID or PKEXEC_UID; that user's home holds the per-user folder. Started as root
// directly, it is the process's own user and home (HOME, else its account's); an empty home: none known.
struct TAskingUser {
    uid_t uid = 0;
    std::string sHome;
};

TAskingUser AskingUser();

// The effective user id that decides whether the program may go on (only root may).
uid_t EffectiveUserId();
#ifdef TOLVANE_TEST_HOOKS
// A build for the tests lets them put another id in its place; nullopt gives the process's own back.
void SetEffectiveUserIdForTests(std::optional<uid_t> uid);
// The same for the asking user, whose account's home a test cannot choose; nullopt: found as above again.
void SetAskingUserForTests(std::optional<TAskingUser> user);
#endif
