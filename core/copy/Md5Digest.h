#pragma once

#include <cstddef>
#include <memory>
#include <string>

// An incremental MD5 digest; the text form is 32 lower-case hex digits, as `md5 -q` prints it.
class TMd5Digest {
public:
    TMd5Digest();
    ~TMd5Digest();
    TMd5Digest(const TMd5Digest&) = delete;
    TMd5Digest& operator=(const TMd5Digest&) = delete;

    void Update(const void* pData, size_t iSize);
    // Ends the digest; call once.
    std::string HexDigest();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The digest of a whole regular file, read once; empty when it cannot be read, is a link or is no regular
// file.
std::string Md5OfFile(const std::string& sPath);
// The same of a file open already, read from its start whatever its position.
std::string Md5OfOpenFile(int fd);
