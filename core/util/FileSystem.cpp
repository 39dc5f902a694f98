#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

int64_t getFileSize(const std::string& sPath) {
    struct stat st {};
    if (sPath.empty() || ::stat(sPath.c_str(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

bool FileExists(const std::string& sPath) {
    struct stat st {};
    return !sPath.empty() && ::stat(sPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& sPath) {
    struct stat st {};
    return !sPath.empty() && ::stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string IncludeTrailingPathDelimiter(const std::string& sPath) {
    if (!sPath.empty() && sPath.back() == '/')
        return sPath;
    return sPath + "/";
}

std::string ExtractFileName(const std::string& sPath) {
    const auto pos = sPath.rfind('/');
    return pos == std::string::npos ? sPath : sPath.substr(pos + 1);
}

std::string ExtractFilePath(const std::string& sPath) {
    const auto pos = sPath.rfind('/');
    return pos == std::string::npos ? std::string() : sPath.substr(0, pos + 1);
}

std::vector<std::string> ListFolderNames(const std::string& sFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(sFolder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
