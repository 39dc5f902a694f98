#pragma once

#include <string>
#include <string_view>

// Paths that the root worker deletes, writes or restores into come from the user's database and from
// backup disks, so they are checked before use.

// Shorter than the system's longest path (PATH_MAX with its terminating zero) and no part of it longer than
// its longest name (NAME_MAX); a longer path or name from the database is damaged, never used.
bool FitsPlatformPathLimits(std::string_view sPath);

// "<target>/Tolvane/Archive/" with a single "/" between the parts.
std::string ArchiveTreeRoot(const std::string& sTarget);

// True when sFolder lies strictly below "<target>/Tolvane/Archive/", both as written (no "." or ".."
// parts, within the platform's limits) and with its links resolved as far as it exists, so no link inside the
// tree leads out of it.
bool IsArchiveFolderInTree(const std::string& sFolder, const std::string& sTarget);

// A stored file name is a plain name or "backupSnapshot/" + a plain name: never empty, ".", "..", an
// absolute path, a deeper path, a name longer than NAME_MAX or a name with control characters.
bool IsSafeStoredFileName(std::string_view sName);
