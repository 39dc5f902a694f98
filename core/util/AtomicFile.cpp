/*
 * Replaces files whole through a temporary sibling. CreateUniqueFileBeside draws random names
 * until an exclusive create that refuses links succeeds. WriteFileAtomically writes and flushes
 * that file, copies the old file's mode and owner, closes it, and renames it over the target,
 * removing it on any failure.
 */
#include "util/AtomicFile.h"

#include "util/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int cNameAttempts = 100;
constexpr size_t cRandomLength = 12;

const char cAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix() {
    std::random_device random;
    // sizeof counts the closing NUL, so the last letter index is sizeof minus 2, which is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof cAlphabet - 2);
    std::string suffix(cRandomLength, ' ');
    for (char& c : suffix)
        c = cAlphabet[pick(random)];
    return suffix;
}

} // namespace

bool IsUniqueNameBeside(std::string_view sName, std::string_view sFile) {
    // Example: beside "a.txt", only an 18-character name matches: "a.txt." plus 12 alphabet
    // characters.
    if (sName.size() != sFile.size() + 1 + cRandomLength || !sName.starts_with(sFile) ||
        sName[sFile.size()] != '.')
        return false;
    return sName.substr(sFile.size() + 1)
               .find_first_not_of(std::string_view(cAlphabet, sizeof cAlphabet - 1)) ==
           std::string_view::npos;
}

TFileDescriptor CreateUniqueFileBeside(const std::string& sPath, mode_t iMode, std::string& sTempPath) {
    for (int attempt = 0; attempt < cNameAttempts; ++attempt) {
        const std::string candidate = sPath + "." + RandomSuffix();
        TFileDescriptor fd = OpenFile(candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, iMode);
        if (fd.IsOpen()) {
            sTempPath = candidate;
            return fd;
        }
        // Only a taken name is worth another draw; any other failure would repeat, so the loop
        // stops.
        if (errno != EEXIST)
            break;
    }
    sTempPath.clear();
    return {};
}

bool WriteFileAtomically(const std::string& sPath, const std::string& sBytes, const TFileIoSeam* pSeam) {
    std::string temp;
    TFileDescriptor fd = CreateUniqueFileBeside(sPath, 0644, temp);
    if (!fd.IsOpen())
        return false;
    bool ok = WriteAllThrough(pSeam, fd.Get(), sBytes.data(), sBytes.size()) && ::fsync(fd.Get()) == 0;
    // errno is saved now, before lstat, close or remove can change it.
    int error = ok ? 0 : errno;
    // Keep the owner and mode of the file being replaced, so a rewrite by root stays the user's file.
    struct stat st {};
    // lstat does not follow a link at sPath, so a link's target lends no owner or mode. Failures
    // of these two calls are ignored.
    if (ok && ::lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        (void)::fchmod(fd.Get(), st.st_mode & 07777);
        (void)::fchown(fd.Get(), st.st_uid, st.st_gid);
    }
    if (!fd.Close() && ok) {
        ok = false;
        error = errno;
    }
    // The rename comes after fsync and close, so the name moves to data already flushed.
    if (ok && std::rename(temp.c_str(), sPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(temp.c_str());
        // The caller learns why the write failed, not how the clean-up went.
        errno = error;
    }
    return ok;
}
