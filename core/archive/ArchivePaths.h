#pragma once

#include <string>
#include <string_view>

// Paths that the root worker deletes, writes or restores into come from the user's database and from
// backup disks, so they are checked before use.

// "<target>/Tolvane/Archive/" with a single "/" between the parts.
std::string ArchiveTreeRoot(const std::string& sTarget);

// True when sFolder lies strictly below "<target>/Tolvane/Archive/", both as written (no "." or ".."
// parts) and with its links resolved as far as it exists, so no link inside the tree leads out of it.
bool IsArchiveFolderInTree(const std::string& sFolder, const std::string& sTarget);

// A stored file name is a plain name or "backupSnapshot/" + a plain name: never empty, ".", "..", an
// absolute path, a deeper path or a name with control characters.
bool IsSafeStoredFileName(std::string_view sName);
