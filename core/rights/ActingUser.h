#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The user a program started as root acts for: the owner of the per-user folder it serves, found from the
// folder itself and never from a value stored in it. Every file operation in places that this user or a
// backup disk controls is done with this user's rights (rights/FileRights.h), and so are the programs
// started meanwhile. A program that identifies nobody (the desktop application, the tests of the core)
// keeps its own rights everywhere.
struct TUserIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // the supplementary groups
    std::string sName;         // empty when the account database does not know the user
};

namespace TActingUser {

// Takes the owner of sFolder, opened without following a link in its place, as the acting user, with the
// primary and supplementary groups the account database gives that user. When the folder cannot be
// opened the program acts as the unprivileged "nobody" instead, never with its own rights, and the result
// is false with the reason.
bool Identify(const std::string& sFolder, std::string& sReason);
// Takes the account uid as the acting user, with the groups the account database gives it: for a program
// that knows whom it serves from how it was started (the user who asked for it through sudo or pkexec).
void IdentifyAccount(uid_t uid);
bool IsIdentified();
// The acting user; the process's own identity before one is identified.
const TUserIdentity& User();
// The process's own identity, as it was when the acting user was identified.
const TUserIdentity& ProcessIdentity();
// True when taking the acting user's rights changes nothing: no user identified, the process's own, or a
// process that is not root (it cannot take another user's rights and works with its own).
bool IsProcessUser();
// The user's name as log lines and messages show it: the account name, else "uid N".
std::string ShownName(const TUserIdentity& user);
// True when sPath, opened without following a link, is a regular file of the acting user; false with
// the reason otherwise. Opened with the rights the calling thread holds.
bool OwnsRegularFile(const std::string& sPath, std::string& sReason);
// Forgets the acting user (tests).
void Forget();

} // namespace TActingUser
