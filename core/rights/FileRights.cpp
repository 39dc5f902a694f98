#include "rights/FileRights.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#ifdef __linux__
#include <sys/fsuid.h>
#include <sys/syscall.h>
#else
#include <grp.h>
#endif
#ifdef __APPLE__
#include <sys/kauth.h>
#endif

namespace {

#ifndef __linux__
// The user whose rights this thread holds; nullptr for the process's own.
thread_local const TUserIdentity* t_user = nullptr;
#endif

#ifdef __linux__

// The raw system calls act on the calling thread alone; the C library's wrappers of setgroups, setresgid
// and setresuid would change every thread of the process.
#ifdef SYS_setgroups32
constexpr long cSetGroups = SYS_setgroups32;
constexpr long cSetResGid = SYS_setresgid32;
constexpr long cSetResUid = SYS_setresuid32;
#else
constexpr long cSetGroups = SYS_setgroups;
constexpr long cSetResGid = SYS_setresgid;
constexpr long cSetResUid = SYS_setresuid;
#endif

bool SetThreadGroups(const std::vector<gid_t>& groups) {
    return ::syscall(cSetGroups, groups.size(), groups.data()) == 0;
}

// setfsuid and setfsgid report the previous id, never an error: asking again with an invalid id tells
// whether the change took.
bool SetFsUid(uid_t uid) {
    ::setfsuid(uid);
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == uid;
}

bool SetFsGid(gid_t gid) {
    ::setfsgid(gid);
    return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == gid;
}

bool Take(const TUserIdentity& identity) {
    return SetThreadGroups(identity.groups) && SetFsGid(identity.gid) && SetFsUid(identity.uid);
}

// Asked of the thread itself rather than remembered: a thread started by one that holds the user's rights
// holds them too.
const TUserIdentity* Current() {
    if (TActingUser::IsProcessUser())
        return nullptr;
    const auto fsuid = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    return fsuid == TActingUser::User().uid ? &TActingUser::User() : nullptr;
}

void Remember(const TUserIdentity*) {}

#elif defined(__APPLE__)

extern "C" int pthread_setugid_np(uid_t, gid_t);

const TUserIdentity* Current() {
    return t_user;
}

void Remember(const TUserIdentity* user) {
    t_user = user;
}

bool Take(const TUserIdentity& identity) {
    return ::pthread_setugid_np(identity.uid, identity.gid) == 0;
}

#else

bool Take(const TUserIdentity&) {
    errno = ENOSYS;
    return false;
}

const TUserIdentity* Current() {
    return t_user;
}

void Remember(const TUserIdentity* user) {
    t_user = user;
}

#endif

// Switches the thread to user (nullptr: the process's own rights).
void Switch(const TUserIdentity* user) {
    const TUserIdentity* current = Current();
    if (user == current)
        return;
#ifdef __APPLE__
    // A thread with an identity of its own must give it up before it can take another.
    if (current && ::pthread_setugid_np(KAUTH_UID_NONE, KAUTH_GID_NONE) != 0)
        throw std::runtime_error("cannot give up the rights of " + TActingUser::ShownName(*current));
    if (user && !Take(*user))
#else
    if (!Take(user ? *user : TActingUser::ProcessIdentity()))
#endif
        throw std::runtime_error(std::string("cannot take the file rights of ") +
                                 TActingUser::ShownName(user ? *user : TActingUser::ProcessIdentity()) +
                                 ": " + std::strerror(errno));
    Remember(user);
}

// Going back must not fail: a thread that kept the wrong rights could act as root where the user was
// meant, so the program ends rather than go on.
void SwitchBack(const TUserIdentity* previous) noexcept {
    try {
        Switch(previous);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
}

} // namespace

TUserRights::TUserRights() : m_previous(Current()) {
    if (!TActingUser::IsProcessUser())
        Switch(&TActingUser::User());
}

TUserRights::~TUserRights() {
    SwitchBack(m_previous);
}

TOwnRights::TOwnRights() : m_previous(Current()) {
    Switch(nullptr);
}

TOwnRights::~TOwnRights() {
    SwitchBack(m_previous);
}

const TUserIdentity* ThreadRightsUser() {
    return Current();
}

uid_t ThreadFileOwner() {
    const TUserIdentity* user = Current();
    return user ? user->uid : ::geteuid();
}

int BecomeUserForGood(const TUserIdentity& user) noexcept {
#ifdef __linux__
    if (::syscall(cSetGroups, user.groups.size(), user.groups.data()) != 0 ||
        ::syscall(cSetResGid, user.gid, user.gid, user.gid) != 0 ||
        ::syscall(cSetResUid, user.uid, user.uid, user.uid) != 0)
        return errno;
    return 0;
#else
    if (::setgroups(static_cast<int>(user.groups.size()), user.groups.data()) != 0 ||
        ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        return errno;
    return 0;
#endif
}
