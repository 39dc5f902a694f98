/*
 * Answers small questions about paths and folders from stat, access, confstr and std::filesystem,
 * and reports failure as 0, false or an empty result rather than raising. The path-splitting
 * helpers work on the text alone and divide at the last '/'.
 */
#include "util/FileSystem.h"

#include "util/FileIoSeam.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

int64_t getFileSize(const std::string& sPath) {
    struct stat st {};
    // stat follows links, so a link reports its target's size; a missing or unreadable entry gives
    // 0.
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

std::string ExtractFileExt(const std::string& sPath) {
    const std::string name = ExtractFileName(sPath);
    // Only the name part is searched, so a dot in a folder name is ignored: "/a.b/c" gives "" and
    // "x.tar.gz" gives ".gz".
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool WriteAllToFd(int fd, const void* pData, size_t size) {
    return WriteAllThrough(nullptr, fd, pData, size);
}

std::string FindSystemProgram(const std::string& sName) {
    std::string searchPath = "/usr/bin:/bin";
    // confstr's length counts the closing NUL, so a length above 1 means a non-empty search path;
    // the NUL is cut off after copying.
    if (const size_t len = ::confstr(_CS_PATH, nullptr, 0); len > 1) {
        searchPath.assign(len, '\0');
        ::confstr(_CS_PATH, searchPath.data(), len);
        searchPath.resize(len - 1);
    }
    size_t start = 0;
    // The <= lets the part after the last colon be tried too; "/usr/bin:/bin" tries "/usr/bin/"
    // plus the name, then "/bin/" plus the name.
    while (start <= searchPath.size()) {
        size_t colon = searchPath.find(':', start);
        if (colon == std::string::npos)
            colon = searchPath.size();
        const std::string folder = searchPath.substr(start, colon - start);
        const std::string candidate = IncludeTrailingPathDelimiter(folder) + sName;
        // Empty or relative entries are skipped, so a path is only returned when it is absolute.
        if (folder.starts_with("/") && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = colon + 1;
    }
    return {};
}

std::vector<std::string> ListFolderNames(const std::string& sFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(sFolder, ec);
    // The error_code forms never throw; listing stops at the first error and keeps the names read
    // so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
