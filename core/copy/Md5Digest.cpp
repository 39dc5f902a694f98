/*
 * Wraps OpenSSL's EVP interface to compute an MD5 digest fed in pieces, and digests whole files by
 * feeding it 1 MiB reads. TMd5Digest keeps its EVP context behind TImpl: the constructor sets the
 * context up or throws, Update adds bytes, and HexDigest finishes the digest once. Md5OfFile opens
 * the path without following a link and passes only a regular file's descriptor to Md5OfOpenFile.
 * Md5OfOpenFile reads with pread from offset 0, so the descriptor's own position is neither used
 * nor moved.
 */
#include "copy/Md5Digest.h"

#include "util/NoFollow.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct TMd5Digest::TImpl {
    EVP_MD_CTX* ctx = nullptr;
};

TMd5Digest::TMd5Digest() : m_impl(std::make_unique<TImpl>()) {
    m_impl->ctx = EVP_MD_CTX_new();
    if (!m_impl->ctx || EVP_DigestInit_ex(m_impl->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

TMd5Digest::~TMd5Digest() {
    EVP_MD_CTX_free(m_impl->ctx);
}

void TMd5Digest::Update(const void* pData, size_t iSize) {
    EVP_DigestUpdate(m_impl->ctx, pData, iSize);
}

std::string TMd5Digest::HexDigest() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Each byte gives two digits, high half first: 0x3f gives "3f", so MD5's 16 bytes make 32
    // characters.
    EVP_DigestFinal_ex(m_impl->ctx, md, &len);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string Md5OfFile(const std::string& sPath) {
    // A pipe or a link in the file's place gives no digest rather than a blocked or redirected read.
    struct stat st {};
    const TFileDescriptor fd = OpenNoFollow(sPath, O_RDONLY, st);
    return fd.IsOpen() && S_ISREG(st.st_mode) ? Md5OfOpenFile(fd.Get()) : std::string();
}

std::string Md5OfOpenFile(int fd) {
    TMd5Digest digest;
    std::vector<char> buf(1 << 20);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error gives an empty string, the same answer as a file that cannot be opened.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        digest.Update(buf.data(), static_cast<size_t>(n));
        offset += n;
    }
    return digest.HexDigest();
}
