#pragma once

#include "db/VMRecord.h"

#include <string>
#include <vector>

// The archive tree on a backup disk as the import of earlier backups reads it. The disk may come from
// anywhere, so no link on it is followed: every entry is looked at with lstat, and a link is passed over
// with a log line.

// The folders of a folder in the order the file system gives them, without ".", "..", ".DS_Store" and
// names ending in ".lck" or ".metadata" (in any letter case); each writes one line to the application log
// with the count. An empty path gives nothing and no log line.
std::vector<std::string> EnumerateHostFolders(const std::string& sPath);
std::vector<std::string> EnumerateVMBuckets(const std::string& sPath);
std::vector<std::string> EnumerateBackupTypes(const std::string& sPath);
std::vector<std::string> EnumerateBackups(const std::string& sPath);

// True when the path names a folder, or a regular file, itself and not through a link.
bool IsRealFolder(const std::string& sPath);
bool IsRealFile(const std::string& sPath);

// Reads a regular file of the disk without following a link at its path. False when there is no such
// file; a link, anything other than a regular file or a file larger than maxBytes is also logged.
bool ReadDiskFile(const std::string& sPath, std::string& sBytes, size_t maxBytes);

// The machine recorded in a machine folder's "vminfo.metadata" (section "vm": UUIDBios, Vmx, Name); empty
// texts when the file or a key is missing.
TVMRecord readVMInfo(const std::string& sMachineFolder);

// The archive type of a type folder's name (trimmed, any letter case): "date" 1, "week" 2, "month" 3,
// "year" 4, "ondemand" 5, anything else 0.
int StringToBackupType(const std::string& sFolderName);
