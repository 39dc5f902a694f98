#include "worker/archivejobs/IncludeList.h"

#include "log/LogWriter.h"
#include "util/FileDescriptor.h"
#include "util/FileSystem.h"

#include <fcntl.h>

bool CreateIfNotExistsIncludeList(const std::string& sPath) {
    if (FileExists(sPath))
        return true;
    WriteSysLogLine("CreateIfNotExistsIncludeList : Creating");
    const TFileDescriptor created = OpenFile(sPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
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
    if (!DirectoryExists(sFolder) || !CreateIfNotExistsIncludeList(path))
        return;
    const TFileDescriptor fd = OpenFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW);
    if (!fd.IsOpen())
        return;
    const std::string text = sLine + "\n";
    WriteAllToFd(fd.Get(), text.data(), text.size());
}
