#include "worker/restore/RestoreFolder.h"

#include "archive/ArchivePaths.h"
#include "log/LogWriter.h"
#include "rights/FileRights.h"
#include "util/FileSystem.h"
#include "util/NoFollow.h"
#include "util/StringUtil.h"
#include "util/TreeRemoval.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// More numbered names than anyone keeps beside each other; the search ends there instead of running on.
constexpr int cMaxRestoreNumber = 9999;

std::string BundleName(const std::string& sPackage, const std::string& sSuffix) {
    return sPackage + sSuffix + ".vmwarevm";
}

// The folder just made, opened without following a link and checked to be the one this thread made, so
// a folder swapped in between cannot be taken for it.
TFileDescriptor OpenOwnFolder(const std::string& sPath) {
    struct stat st {};
    TFileDescriptor fd = OpenNoFollow(sPath, O_RDONLY | O_DIRECTORY, st);
    if (!fd.IsOpen() || !S_ISDIR(st.st_mode) || st.st_uid != ThreadFileOwner())
        return {};
    return fd;
}

} // namespace

std::string VMPackageName(const std::string& sPath) {
    std::string name = sPath;
    while (!name.empty() && (name.back() == '/' || name.back() == ' '))
        name.pop_back();
    const auto slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    name = RemoveFirstIgnoringCase(name, ".vmwarevm");
    WriteSysLogLine("VM package name from [" + StripLineBreaks(sPath) + "] is [" + StripLineBreaks(name) +
                    "]");
    return name;
}

void TRestoreFolder::RemoveIfEmpty() const {
    if (m_parent.IsOpen() && m_fd.IsOpen() && RemoveEmptyFolderAt(m_parent, ExtractFileName(m_path), m_fd))
        WriteSysLogLine("Removed the empty folder " + m_path);
}

TRestoreFolder createRestoreFolderName(const TjobWorker& job, const TBackupArchiveRecord& archive) {
    TRestoreFolder folder;
    const std::string base = IncludeTrailingPathDelimiter(job.sTarget);
    const std::string package = VMPackageName(archive.SourcePath);
    const std::string date = archive.BackupDateTime.substr(0, 10);
    std::string suffix = " - backup " + date;
    const std::string name = BundleName(package, suffix);
    std::string candidate = base + name;
    // The bundle must be one new folder inside the chosen one (never "/" for a missing choice), whatever
    // the stored names hold.
    bool made = StartsWith(job.sTarget, "/") && IsSafeStoredFileName(name) &&
                name.find('/') == std::string::npos && CreateIfNotExistsPath(base);
    for (int k = 1; made; ++k) {
        if (::mkdir(candidate.c_str(), 0755) == 0)
            break;
        // Whatever holds the name, a folder, a file or a link, is left alone.
        if (errno != EEXIST || k > cMaxRestoreNumber) {
            made = false;
            break;
        }
        suffix = " - backup " + date + " (" + std::to_string(k) + ")";
        candidate = base + BundleName(package, suffix);
    }
    TFileDescriptor fd = made ? OpenOwnFolder(candidate) : TFileDescriptor();
    if (!fd.IsOpen()) {
        WriteSysLogLine("Error unable to create folder " + StripLineBreaks(candidate));
        return folder;
    }
    folder.m_parent = OpenFile(base, O_RDONLY | O_DIRECTORY);
    folder.m_fd = std::move(fd);
    folder.m_path = candidate;
    folder.m_suffix = suffix;
    WriteSysLogLine("Created target folder " + candidate);
    return folder;
}
