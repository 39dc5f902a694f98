/*
 * Makes a uniquely named hidden folder under the parent with mkdtemp, which grants only the owner
 * access, and deletes the whole tree on destruction.
 */
#include "desktop/logic/PrivateFolder.h"

#include "util/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

TPrivateFolder::TPrivateFolder(const std::string& sParent) {
    std::string pattern = IncludeTrailingPathDelimiter(sParent) + ".private-XXXXXX";
    // mkdtemp rewrites the trailing X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()))
        m_path = IncludeTrailingPathDelimiter(buffer.data());
}

TPrivateFolder::~TPrivateFolder() {
    if (m_path.empty())
        return;
    // Links inside are removed, never followed.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}
