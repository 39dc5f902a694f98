#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Small questions about directory entries that never raise.

// Size in bytes of the entry (whatever the system reports for a folder); 0 when there is none.
int64_t getFileSize(const std::string& sPath);
bool FileExists(const std::string& sPath);
bool DirectoryExists(const std::string& sPath);
// The path with a "/" added when it does not end with one (an empty path gives "/").
std::string IncludeTrailingPathDelimiter(const std::string& sPath);
std::string ExtractFileName(const std::string& sPath);
// The folder part including the final "/"; empty when there is none.
std::string ExtractFilePath(const std::string& sPath);
// The file name's extension from its last "." on, as written ("" when the name has no ".").
std::string ExtractFileExt(const std::string& sPath);
// Writes every byte to an open descriptor, retrying after interruptions; false on an error.
bool WriteAllToFd(int fd, const void* pData, size_t size);
// The full path of an executable program in the system's default search path (not the caller's PATH);
// empty when there is none.
std::string FindSystemProgram(const std::string& sName);
// The names of a folder's entries one level deep (every kind, hidden ones included, without "." and ".."),
// sorted; empty when the folder cannot be listed.
std::vector<std::string> ListFolderNames(const std::string& sFolder);
