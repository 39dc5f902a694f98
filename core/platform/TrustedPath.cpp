#include "platform/TrustedPath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool TrustedOwner(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

bool SafeEntry(const std::string& sPath, bool bFolder, std::string& sReason) {
    struct stat st {};
    if (::stat(sPath.c_str(), &st) != 0) {
        sReason = sPath + " does not exist";
        return false;
    }
    if (!TrustedOwner(st.st_uid)) {
        sReason = sPath + " is owned by another user";
        return false;
    }
    const bool writableByOthers = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (writableByOthers && !(bFolder && (st.st_mode & S_ISVTX))) {
        sReason = sPath + " is writable by group or others";
        return false;
    }
    return true;
}

bool SafeChain(const std::string& sPath, bool bFile, std::string& sReason) {
    if (!SafeEntry(sPath, !bFile, sReason))
        return false;
    if (sPath == "/")
        return true;
    std::string folder = sPath;
    while (true) {
        const auto pos = folder.rfind('/');
        folder = pos == 0 ? "/" : folder.substr(0, pos);
        if (!SafeEntry(folder, true, sReason))
            return false;
        if (folder == "/")
            return true;
    }
}

} // namespace

bool IsTrustedProgramPath(const std::string& sPath, std::string& sReason) {
    if (sPath.empty() || sPath[0] != '/') {
        sReason = "\"" + sPath + "\" is not an absolute path";
        return false;
    }
    // A program that is not there yet is safe when nobody but root could put it there: its nearest
    // existing folder is checked instead; starting it later simply fails.
    std::string existing = sPath;
    struct stat st {};
    while (::stat(existing.c_str(), &st) != 0) {
        const auto pos = existing.rfind('/');
        existing = pos == 0 ? "/" : existing.substr(0, pos);
    }
    const bool bFile = existing == sPath;
    if (bFile && !S_ISREG(st.st_mode)) {
        sReason = sPath + " is not a file";
        return false;
    }
    if (!SafeChain(existing, bFile, sReason))
        return false;
    char resolved[PATH_MAX];
    if (!::realpath(existing.c_str(), resolved)) {
        sReason = existing + " cannot be resolved";
        return false;
    }
    return SafeChain(resolved, bFile, sReason);
}
