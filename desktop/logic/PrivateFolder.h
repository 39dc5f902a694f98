#pragma once

#include <string>

// A new folder that only this user can enter (mode 0700), made below sParent and removed with everything
// in it when the object ends. Path() is empty when it could not be made.
class TPrivateFolder {
public:
    explicit TPrivateFolder(const std::string& sParent);
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // Ends in "/".
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
