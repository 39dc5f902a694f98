/*
 * Walks an absolute path name by name from the root folder, opening each entry relative to the
 * folder before it without following links, and refuses the first entry whose owner or mode breaks
 * the rules. A link is read and its target's names are put in front of the remaining ones,
 * restarting at the root when the target is absolute. What comes back is the descriptor of the
 * final entry itself, not a new open by name. A separate atomic flag records whether programs must
 * pass this check.
 */
#include "rights/TrustedProgram.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed in one walk, counted across nested links; the 41st is refused.
constexpr int cMaxLinks = 40;
// Entries are only looked at: on Linux a descriptor that can be neither read nor written, which also
// opens a link itself (with O_NOFOLLOW) and can start a program.
#ifdef O_PATH
constexpr int cLookFlags = O_PATH;
#else
// Without O_PATH an entry must be readable to be looked at.
constexpr int cLookFlags = O_RDONLY;
#endif

std::atomic<bool> g_bRequired{false};

// How the root folder is shown; a walk starts there and starts over there at an absolute link.
const std::string cRootShown = "/";

// The process's own effective uid counts alongside root.
bool TrustedOwner(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

bool WritableByOthers(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The names of a path, in order; "" and "." name nothing.
void PushFront(std::deque<std::string>& names, const std::string& sPath) {
    std::deque<std::string> parts;
    size_t start = 0;
    // Example: "/usr//./bin/" gives "usr", "bin"; the loop runs up to size() inclusive so the text
    // after the last "/" is taken too.
    while (start <= sPath.size()) {
        const size_t end = std::min(sPath.find('/', start), sPath.size());
        const std::string part = sPath.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // Put in front, keeping their order, so a link's names are walked before what followed the
    // link.
    names.insert(names.begin(), parts.begin(), parts.end());
}

std::string Joined(const std::string& sFolder, const std::string& sName) {
    return sFolder == "/" ? "/" + sName : sFolder + "/" + sName;
}

std::string LinkTarget(const TFileDescriptor& folder, const TFileDescriptor& link, const std::string& sName) {
    char buf[4096];
#ifdef O_PATH
    (void)folder;
    (void)sName;
    // With O_PATH the empty name reads the link the descriptor itself opened, so no name is looked
    // up a second time.
    const ssize_t n = ::readlinkat(link.Get(), "", buf, sizeof buf);
#else
    (void)link;
    const ssize_t n = ::readlinkat(folder.Get(), sName.c_str(), buf, sizeof buf);
#endif
    // A target that fills the whole buffer may be cut short, so it is treated like an unreadable
    // one.
    return n > 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf, static_cast<size_t>(n))
                                                        : std::string();
}

// Whether a folder on the path may hold what follows in it.
bool SafeFolder(const struct stat& st, const std::string& sShown, std::string& sReason) {
    if (!TrustedOwner(st.st_uid)) {
        sReason = sShown + " is owned by another user";
        return false;
    }
    // A sticky folder may be writable by others, since others cannot replace an entry there that
    // they do not own, and each entry's owner is checked in turn.
    if (WritableByOthers(st) && !(st.st_mode & S_ISVTX)) {
        sReason = sShown + " is writable by group or others";
        return false;
    }
    return true;
}

} // namespace

TFileDescriptor OpenTrustedProgram(const std::string& sPath, std::string& sReason) {
    if (sPath.empty() || sPath[0] != '/') {
        sReason = "\"" + sPath + "\" is not an absolute path";
        return {};
    }
    std::deque<std::string> names;
    PushFront(names, sPath);
    // Opened as a directory, so the walk holds a descriptor for each folder rather than its name.
    TFileDescriptor folder = OpenFile("/", cLookFlags | O_DIRECTORY);
    std::string shown = cRootShown;
    struct stat st {};
    if (!folder.IsOpen() || ::fstat(folder.Get(), &st) != 0 || !SafeFolder(st, shown, sReason)) {
        if (sReason.empty())
            sReason = "/ cannot be opened";
        return {};
    }
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const std::string entryShown = Joined(shown, name);
        // Each name is opened relative to the folder checked just before, so renaming a folder
        // higher up after its check changes nothing.
        TFileDescriptor entry = OpenFileAt(folder, name, cLookFlags | O_NOFOLLOW);
        if (!entry.IsOpen() || ::fstat(entry.Get(), &st) != 0) {
            // errno comes from whichever of the open or the fstat failed.
            sReason = errno == ENOENT ? entryShown + " does not exist"
                                      : entryShown + " cannot be looked at: " + std::strerror(errno);
            return {};
        }
        // Ownership is checked for every kind of entry, links included, before anything else.
        if (!TrustedOwner(st.st_uid)) {
            sReason = entryShown + " is owned by another user";
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            const std::string target = LinkTarget(folder, entry, name);
            // Example: a link to "../lib/x" puts "..", "lib", "x" in front and the walk goes on
            // from the link's folder; a link to "/" adds no names and restarts at the root.
            if (target.empty() || ++links > cMaxLinks) {
                sReason = entryShown + " is a link that cannot be followed";
                return {};
            }
            PushFront(names, target);
            if (target[0] == '/') {
                folder = OpenFile("/", cLookFlags | O_DIRECTORY);
                shown = cRootShown;
            }
            continue;
        }
        // A folder is taken only while names remain; one at the end of the path is refused as not
        // a file.
        if (S_ISDIR(st.st_mode) && !names.empty()) {
            if (!SafeFolder(st, entryShown, sReason))
                return {};
            folder = std::move(entry);
            shown = entryShown;
            continue;
        }
        // A regular file with names still after it is refused as not a folder.
        if (!S_ISREG(st.st_mode) || !names.empty()) {
            sReason = entryShown + (names.empty() ? " is not a file" : " is not a folder");
            return {};
        }
        if (WritableByOthers(st)) {
            sReason = entryShown + " is writable by group or others";
            return {};
        }
        // The entry opened during the walk is returned, so the program started is the file
        // checked.
        return entry;
    }
    // Reached when no name was left to open, as for "/" or a path that ends at a link to "/".
    sReason = sPath + " is not a file";
    return {};
}

void RequireTrustedPrograms(bool bRequired) {
    // Atomic, so threads may read the flag while another sets it.
    g_bRequired = bRequired;
}

bool TrustedProgramsRequired() {
    return g_bRequired;
}
