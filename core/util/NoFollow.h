#pragma once

#include "util/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// Looks and opens that never follow a link at the name and never wait: places that users or backup disks
// control may hold a link, a pipe or a device where a file is expected. The folder forms work through an
// open folder, so a folder swapped after it was opened cannot redirect them.

// What lies at a name, looked at without following a link.
enum TEntryKind { ekMissing, ekRegularFile, ekFolder, ekOther };
TEntryKind EntryKind(const std::string& sPath);
TEntryKind EntryKindAt(const TFileDescriptor& folder, const std::string& sName);

// Opens with O_NOFOLLOW and O_NONBLOCK added (a pipe or a device at the name opens at once) and gives the
// status of what was opened in st, so the caller judges the file it holds rather than what the name showed
// a moment before. Nothing is held, with errno set, when it could not be opened or looked at.
[[nodiscard]] TFileDescriptor OpenNoFollow(const std::string& sPath, int iFlags, struct stat& st,
                                           mode_t iMode = 0);
[[nodiscard]] TFileDescriptor OpenNoFollowAt(const TFileDescriptor& folder, const std::string& sName,
                                             int iFlags, struct stat& st, mode_t iMode = 0);
