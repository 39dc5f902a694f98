/*
 * Lists and reads entries of a backup disk's archive tree without following links. ListFolders,
 * behind the four Enumerate routines, reads a folder with opendir and keeps the sub-folders it
 * finds by lstat. LstatMode backs the IsReal checks and ReadDiskFile. readVMInfo reads a machine's
 * metadata file through ReadDiskFile and an INI parser, and StringToBackupType maps a type
 * folder's name to its number.
 */
#include "desktop/targets/ArchiveFolders.h"

#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Deleter for unique_ptr, so closedir runs on every way out of the read loop.
struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// "." and ".." are matched exactly; the other names are compared after lowering the case.
bool IsPassedOver(const std::string& sName) {
    const std::string lower = LowerCase(sName);
    return sName == "." || sName == ".." || lower == ".ds_store" || EndsWith(lower, ".lck") ||
           EndsWith(lower, ".metadata");
}

void LogLinkPassedOver(const std::string& sPath) {
    WriteAppLogLine("Passed over " + StripLineBreaks(sPath) + ": links on a backup disk are not followed.");
}

std::vector<std::string> ListFolders(const std::string& sPath, const std::string& sLogText,
                                     const std::string& sUnit) {
    std::vector<std::string> folders;
    if (sPath.empty())
        return folders;
    const std::string path = IncludeTrailingPathDelimiter(sPath);
    // A folder that cannot be opened gives an empty list but still writes its count line, with 0.
    if (const std::unique_ptr<DIR, TDirCloser> dir(::opendir(path.c_str())); dir)
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (IsPassedOver(name))
                continue;
            struct stat st {};
            // lstat looks at the entry itself. An entry that vanished or cannot be examined is
            // dropped without a log line.
            if (::lstat((path + name).c_str(), &st) != 0)
                continue;
            // Links are logged and folders kept; regular files and every other kind are dropped
            // silently.
            if (S_ISLNK(st.st_mode))
                LogLinkPassedOver(path + name);
            else if (S_ISDIR(st.st_mode))
                folders.push_back(name);
        }
    // sUnit only changes the log text; the list holds nothing but folder names.
    WriteAppLogLine(sLogText + std::to_string(folders.size()) + sUnit);
    return folders;
}

bool LstatMode(const std::string& sPath, mode_t& mode) {
    struct stat st {};
    if (sPath.empty() || ::lstat(sPath.c_str(), &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

} // namespace

std::vector<std::string> EnumerateHostFolders(const std::string& sPath) {
    return ListFolders(sPath, "Enumerated Host Folders, ", " folders.");
}

std::vector<std::string> EnumerateVMBuckets(const std::string& sPath) {
    return ListFolders(sPath, "Enumerated VMBuckets, ", " folders.");
}

std::vector<std::string> EnumerateBackupTypes(const std::string& sPath) {
    return ListFolders(sPath, "Enumerated Backup Types, ", " folders.");
}

std::vector<std::string> EnumerateBackups(const std::string& sPath) {
    return ListFolders(sPath, "Enumerated Backups, ", " files.");
}

bool IsRealFolder(const std::string& sPath) {
    mode_t mode = 0;
    return LstatMode(sPath, mode) && S_ISDIR(mode);
}

bool IsRealFile(const std::string& sPath) {
    mode_t mode = 0;
    return LstatMode(sPath, mode) && S_ISREG(mode);
}

bool ReadDiskFile(const std::string& sPath, std::string& sBytes, size_t maxBytes) {
    sBytes.clear();
    mode_t mode = 0;
    if (!LstatMode(sPath, mode))
        return false;
    // lstat does not follow a link, so a link at the path is caught here rather than read through.
    if (S_ISLNK(mode)) {
        LogLinkPassedOver(sPath);
        return false;
    }
    // Whatever ReadWholeFile turns down, such as a file above maxBytes, is logged as not readable.
    if (ReadWholeFile(sPath, sBytes, maxBytes))
        return true;
    WriteAppLogLine("Passed over " + StripLineBreaks(sPath) + ": not a readable metadata file.");
    return false;
}

TVMRecord readVMInfo(const std::string& sMachineFolder) {
    TVMRecord info;
    std::string bytes;
    // A missing or unreadable file returns the record with its default fields.
    if (!ReadDiskFile(IncludeTrailingPathDelimiter(sMachineFolder) + "vminfo.metadata", bytes,
                      cMaxSettingsFileBytes))
        return info;
    TIniFile ini;
    ini.Parse(bytes);
    info.UUIDBios = ini.ReadString("vm", "UUIDBios", "");
    info.Vmx = ini.ReadString("vm", "Vmx", "");
    info.Name = ini.ReadString("vm", "Name", "");
    return info;
}

int StringToBackupType(const std::string& sFolderName) {
    const std::string name = LowerCase(Trim(sFolderName));
    const char* const names[] = {"date", "week", "month", "year", "ondemand"};
    // The position plus one is the type, so "week" at index 1 gives 2; no match gives 0.
    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return i + 1;
    return 0;
}
