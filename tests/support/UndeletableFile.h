#pragma once

#include <string>

// A file that cannot be deleted, not even by root, while the object lives; Set() is false where the file
// system cannot mark it so.
class TUndeletableFile {
public:
    explicit TUndeletableFile(const std::string& sPath) : m_path(sPath) {}
    ~TUndeletableFile();
    TUndeletableFile(const TUndeletableFile&) = delete;
    TUndeletableFile& operator=(const TUndeletableFile&) = delete;
    bool Set();

private:
    bool Flag(bool bOn) const;
    std::string m_path;
    bool m_set = false;
};
