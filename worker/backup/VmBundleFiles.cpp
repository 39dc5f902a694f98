#include "worker/backup/VmBundleFiles.h"

#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/SameFile.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <array>
#include <fnmatch.h>

namespace {

constexpr std::array<const char*, 5> cPreBackupExtensions = {".vmx", ".vmxf", ".nvram", ".vmsd", ".plist"};

std::string LowerExt(const std::string& sName) {
    return LowerCase(ExtractFileExt(sName));
}

bool Matches(const std::string& sName, const std::string& sPattern) {
    return ::fnmatch(sPattern.c_str(), sName.c_str(), 0) == 0;
}

// The entries of the folder that match sPattern and are no folders (links followed), in listing order.
TVMFileList PlainFilesMatching(const std::string& sFolder, const std::string& sPattern) {
    TVMFileList names;
    for (const std::string& name : ListFolderNames(sFolder))
        if (Matches(name, sPattern) && !DirectoryExists(sFolder + name))
            names.push_back(name);
    return names;
}

// Another machine's configuration in the folder stays behind, even one whose name differs from the
// machine's own only in letter case. One that cannot be told from the machine's own goes with it: a backup
// with a file more still holds the machine, one without its configuration would not.
bool IsBackedUpName(const std::string& sFolder, const std::string& sName, const std::string& sVmx) {
    const std::string ext = LowerExt(sName);
    if (ext == ".vmx" && IsSameFile(sFolder + sName, sVmx) == TSameFile::sfDifferent)
        return false;
    return LowerCase(sName) != ".ds_store" && ext != ".lck" && ext != ".metadata";
}

} // namespace

TVMFileList EnumerateVMFiles(const std::string& sVmx) {
    const std::string folder = ExtractFilePath(sVmx);
    if (folder.empty())
        return {};
    TVMFileList files;
    for (const std::string& name : PlainFilesMatching(folder, "*.*"))
        if (IsBackedUpName(folder, name, sVmx))
            files.push_back(name);
    WriteSysLogLine("Enumerated VM package, " + std::to_string(files.size()) + " files.");
    return files;
}

TVMFileList AddNewVMFiles(const TVMFileList& files, const std::string& sVmx, const std::string& sPattern) {
    const std::string folder = ExtractFilePath(sVmx);
    if (folder.empty())
        return {};
    TVMFileList added;
    for (const std::string& name : PlainFilesMatching(folder, sPattern))
        if (std::find(files.begin(), files.end(), name) == files.end())
            added.push_back(name);
    return added;
}

TVMFileList enumerateSnapshotFiles(const TVMFileList& files, const std::string& sVmx) {
    TVMFileList snapshot;
    std::copy_if(files.begin(), files.end(), std::back_inserter(snapshot), IsPreBackupFile);
    for (const char* pattern : {"*.vmsn", "*.vmem"}) {
        const TVMFileList added = AddNewVMFiles(files, sVmx, pattern);
        snapshot.insert(snapshot.end(), added.begin(), added.end());
    }
    WriteSysLogLine("Enumerated backup snapshot, " + std::to_string(snapshot.size()) + " files.");
    return snapshot;
}

bool IsPreBackupFile(const std::string& sName) {
    const std::string ext = LowerExt(sName);
    return std::any_of(cPreBackupExtensions.begin(), cPreBackupExtensions.end(),
                       [&](const char* e) { return ext == e; });
}

bool IsMemoryBackedFile(const std::string& sPath) {
    return LowerExt(sPath) == ".vmem" && DirectoryExists(sPath + ".lck");
}

std::string FindMachineLock(const std::string& sVmx) {
    const std::string folder = ExtractFilePath(sVmx);
    if (folder.empty())
        return {};
    for (const std::string& name : ListFolderNames(folder))
        if (LowerExt(name) == ".lck")
            return name;
    return {};
}
