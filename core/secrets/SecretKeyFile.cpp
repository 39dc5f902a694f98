#include "secrets/SecretKeyFile.h"

#include "util/AtomicFile.h"
#include "util/FileDescriptor.h"
#include "util/FileSystem.h"
#include "util/NoFollow.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const cKeyFileName = "secret.key";

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// 0 when read; otherwise the errno of the failure (ENOENT: there is no key file yet).
int ReadKey(const std::string& sPath, TSecretKey& key, std::string& sReason) {
    // The per-user folder is the user's: whatever lies at the name is looked at first and opened without
    // following a link and without waiting, so a pipe or a device there can neither block nor be touched.
    const TEntryKind kind = EntryKind(sPath);
    if (kind == ekMissing) {
        sReason = "cannot open the key file " + sPath + ": " + ErrnoText(ENOENT);
        return ENOENT;
    }
    struct stat st {};
    const TFileDescriptor file =
        kind == ekRegularFile ? OpenNoFollow(sPath, O_RDONLY | O_NOCTTY, st) : TFileDescriptor();
    if (kind == ekRegularFile && !file.IsOpen()) {
        const int err = errno;
        sReason = "cannot open the key file " + sPath + ": " + ErrnoText(err);
        return err;
    }
    if (!file.IsOpen() || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(cSecretKeySize)) {
        sReason = "the key file " + sPath + " is not a key";
        return EINVAL;
    }
    size_t got = 0;
    while (got < cSecretKeySize) {
        const ssize_t n = ::read(file.Get(), key.bytes.data() + got, cSecretKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sReason = "cannot read the key file " + sPath;
            return EIO;
        }
        got += static_cast<size_t>(n);
    }
    return 0;
}

// Writes a new key to a private temporary file and links it into place, so that no reader ever sees a
// partly written key and two programs making one at once end up sharing the first.
bool CreateKey(const std::string& sFolder, const std::string& sPath, std::string& sReason) {
    struct stat folder {};
    if (::stat(sFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        sReason = "the folder " + sFolder + " for the key file does not exist";
        return false;
    }
    TSecretKey fresh;
    if (RAND_bytes(fresh.bytes.data(), static_cast<int>(cSecretKeySize)) != 1) {
        sReason = "no random bytes for a new key";
        return false;
    }
    std::string temp;
    const TFileDescriptor file = CreateUniqueFileBeside(sPath, S_IRUSR | S_IWUSR, temp);
    if (!file.IsOpen()) {
        sReason = "cannot create the key file " + sPath + ": " + ErrnoText(errno);
        return false;
    }
    bool ok = ::fchmod(file.Get(), S_IRUSR | S_IWUSR) == 0 &&
              WriteAllToFd(file.Get(), fresh.bytes.data(), cSecretKeySize) && ::fsync(file.Get()) == 0;
    // Root (the worker, the uninstaller) must not leave a key that only root can read.
    if (ok && ::geteuid() == 0)
        ok = ::fchown(file.Get(), folder.st_uid, folder.st_gid) == 0;
    if (ok && ::link(temp.c_str(), sPath.c_str()) != 0 && errno != EEXIST)
        ok = false;
    const int err = errno;
    ::unlink(temp.c_str());
    if (!ok)
        sReason = "cannot write the key file " + sPath + ": " + ErrnoText(err);
    return ok;
}

} // namespace

TSecretKey::~TSecretKey() {
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

namespace TSecretKeyFile {

std::string Path(const std::string& sFolder) {
    return IncludeTrailingPathDelimiter(sFolder) + cKeyFileName;
}

bool Load(const std::string& sFolder, TSecretKey& key, std::string& sReason) {
    return ReadKey(Path(sFolder), key, sReason) == 0;
}

bool LoadOrCreate(const std::string& sFolder, TSecretKey& key, std::string& sReason) {
    const std::string sPath = Path(sFolder);
    const int err = ReadKey(sPath, key, sReason);
    if (err != ENOENT)
        return err == 0;
    if (!CreateKey(sFolder, sPath, sReason))
        return false;
    return ReadKey(sPath, key, sReason) == 0;
}

} // namespace TSecretKeyFile
