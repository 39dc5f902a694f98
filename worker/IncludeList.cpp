/*
 * Creates an include-list file when it is absent and appends single lines to it, opening with
 * O_NOFOLLOW so that a symbolic link at the final path component is refused.
 */
#include "IncludeList.h"

#include "log/LogWriter.h"
#include "util/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

bool CreateIfNotExistsIncludeList(const std::string& sPath) {
    if (FileExists(sPath))
        return true;
    WriteSysLogLine("CreateIfNotExistsIncludeList : Creating");
    // Thanks to O_EXCL, a race with another creator only makes this open fail; the FileExists
    // check below decides success either way.
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    if (FileExists(sPath)) {
        WriteSysLogLine("CreateIfNotExistsIncludeList : Created OK");
        return true;
    }
    WriteSysLogLine("CreateIfNotExistsIncludeList : Failed creating.");
    return false;
}

void WriteIncludeListLine(const std::string& sFolder, const std::string& sListName,
                          const std::string& sLine) {
    const std::string path = IncludeTrailingPathDelimiter(sFolder) + sListName;
    // A missing folder, or a list that cannot be created, drops the line; only the log shows it,
    // and the caller learns nothing.
    if (!DirectoryExists(sFolder) || !CreateIfNotExistsIncludeList(path))
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::string text = sLine + "\n";
    WriteAllToFd(fd, text.data(), text.size());
    ::close(fd);
}
