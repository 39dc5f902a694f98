#pragma once

#include "util/FileDescriptor.h"
#include "util/FileIoSeam.h"

#include <string>
#include <string_view>
#include <sys/types.h>

// Files rewritten whole while other programs may read them, in folders that users and backup disks
// control, where root writes too.

// Creates a new file beside sPath under a random name ("<sPath>.<random letters and digits>"), exclusively
// and never through a link: whatever already lies at a name, a planted one included, is left alone and
// another name is drawn. iMode is given as to open(2) (the umask applies). sTempPath receives the name.
// Nothing is held, with errno set, when no file could be made.
[[nodiscard]] TFileDescriptor CreateUniqueFileBeside(const std::string& sPath, mode_t iMode,
                                                     std::string& sTempPath);
// Whether sName is a name CreateUniqueFileBeside gives beside the file named sFile (both without folder).
bool IsUniqueNameBeside(std::string_view sName, std::string_view sFile);

// Writes the bytes to a new file beside sPath, flushes it and renames it into place, so that a reader sees
// the old file or the new one whole, and a full disk keeps the old one. A regular file that is replaced
// keeps its owner and mode, so a rewrite by root stays the user's file. False when it could not be written,
// with errno telling why; then nothing of the attempt is left. pSeam replaces the writes (tests only).
bool WriteFileAtomically(const std::string& sPath, const std::string& sBytes,
                         const TFileIoSeam* pSeam = nullptr);
