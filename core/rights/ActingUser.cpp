/*
 * Keeps one process-wide record of whose rights the program uses: the process's own identity, read
 * from its effective ids and groups, and the acting user, read from the account database for a
 * uid. Identify or IdentifyAccount fills that record; User, IsProcessUser and OwnsRegularFile read
 * it, and Forget starts it over. The record is made on first use, so the process identity it holds
 * is the one at that moment until an identify call reads it again.
 */
#include "rights/ActingUser.h"

#include "util/NoFollow.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t cNobodyId = 65534;

// The shared record; until bIdentified is set, user is unset and User() answers with process.
struct TActingState {
    bool bIdentified = false;
    TUserIdentity user;
    TUserIdentity process;
};

TUserIdentity OwnIdentity();

TActingState Fresh() {
    TActingState state;
    state.process = OwnIdentity();
    return state;
}

// Built on the first call, so no caller ever sees a record without the process identity.
TActingState& State() {
    static TActingState state = Fresh();
    return state;
}

TUserIdentity OwnIdentity() {
    TUserIdentity own;
    own.uid = ::geteuid();
    own.gid = ::getegid();
    // The first call only asks how many supplementary groups there are; the second may report
    // fewer, and a failure leaves the list empty.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        own.groups.resize(static_cast<size_t>(count));
        const int got = ::getgroups(count, own.groups.data());
        own.groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    own.sName = TActingUser::ShownName(own);
    return own;
}

std::vector<gid_t> GroupsOf(const char* sName, gid_t gid) {
    int count = 16;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // getgrouplist fails when the buffer is too small. Example: 20 groups against the first 16
    // slots sets count to 20, the list grows to max(20, 32) = 32, the retry succeeds with count
    // 20, and the list is cut to 20.
    while (true) {
#ifdef __APPLE__
        const int rc =
            ::getgrouplist(sName, static_cast<int>(gid), reinterpret_cast<int*>(groups.data()), &count);
#else
        const int rc = ::getgrouplist(sName, gid, groups.data(), &count);
#endif
        if (rc >= 0)
            break;
        // Too small: count now says how many there are (or grow when the system does not say).
        count = std::max(count, static_cast<int>(groups.size()) * 2);
        groups.resize(static_cast<size_t>(count));
    }
    // On success count holds how many groups were written.
    groups.resize(static_cast<size_t>(count));
    return groups;
}

// What the account database says of uid; a user it does not know gets nobody's group and no other.
TUserIdentity AccountIdentity(uid_t uid) {
    TUserIdentity user;
    user.uid = uid;
    user.gid = cNobodyId;
    // A fixed buffer for the entry's texts; an entry that does not fit fails like an unknown uid.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return user;
    user.sName = entry.pw_name;
    user.gid = entry.pw_gid;
    user.groups = GroupsOf(entry.pw_name, entry.pw_gid);
    return user;
}

TUserIdentity Nobody() {
    const struct passwd* pw = ::getpwnam("nobody");
    // When the database has no "nobody" the fixed id is used, and the name is set by hand so
    // messages still read "nobody".
    TUserIdentity nobody = AccountIdentity(pw ? pw->pw_uid : cNobodyId);
    if (nobody.sName.empty())
        nobody.sName = "nobody";
    return nobody;
}

} // namespace

namespace TActingUser {

bool Identify(const std::string& sFolder, std::string& sReason) {
    TActingState& state = State();
    state.process = OwnIdentity();
    state.bIdentified = true;
    // Without its final "/", so that a link in the folder's place is not followed.
    std::string folder = sFolder;
    // Example: "/Users/a//" becomes "/Users/a"; "/" itself stays, since the loop keeps at least
    // one character.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st {};
    // Only the stat of the opened folder is needed: its st_uid decides the user.
    if (!OpenNoFollow(folder, O_RDONLY | O_DIRECTORY, st).IsOpen()) {
        sReason = folder + " cannot be opened: " + std::strerror(errno);
        state.user = Nobody();
        return false;
    }
    // A uid the database does not know still becomes the acting user, with nobody's group and no
    // supplementary groups.
    state.user = AccountIdentity(st.st_uid);
    return true;
}

void IdentifyAccount(uid_t uid) {
    TActingState& state = State();
    state.process = OwnIdentity();
    state.bIdentified = true;
    state.user = AccountIdentity(uid);
}

bool IsIdentified() {
    return State().bIdentified;
}

const TUserIdentity& User() {
    const TActingState& state = State();
    return state.bIdentified ? state.user : state.process;
}

const TUserIdentity& ProcessIdentity() {
    return State().process;
}

// Example: a root process that identified uid 501 answers false; a process running as 501 answers
// true whoever was identified.
bool IsProcessUser() {
    const TActingState& state = State();
    // Only root can take another user's rights; any other process works with its own, which are no more.
    return !state.bIdentified || state.user.uid == state.process.uid || state.process.uid != 0;
}

std::string ShownName(const TUserIdentity& user) {
    return user.sName.empty() ? "uid " + std::to_string(user.uid) : user.sName;
}

bool OwnsRegularFile(const std::string& sPath, std::string& sReason) {
    struct stat st {};
    if (!OpenNoFollow(sPath, O_RDONLY, st).IsOpen()) {
        sReason = sPath + " cannot be opened without following a link: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        sReason = sPath + " is not a regular file";
        return false;
    }
    // Before any identify call User() is the process's own identity, so the file must then belong
    // to the effective uid.
    if (st.st_uid != User().uid) {
        sReason = sPath + " belongs to uid " + std::to_string(st.st_uid) + ", not to " + ShownName(User());
        return false;
    }
    return true;
}

void Forget() {
    // Reads the process identity again and clears the acting user, as on first use.
    State() = Fresh();
}

} // namespace TActingUser
