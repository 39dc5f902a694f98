#pragma once

#include "system/MountRecord.h"

#include <string>

// The mounted volumes, as the mount tool lists them.
namespace TMount {

// Runs the mount tool (sMountPath); a missing tool is reported in a message and gives an empty result.
TMountData Read();
// One line of the tool's output, in either of its forms:
//   device on mount-point (type, option, ...)           (the type is the first option)
//   device on mount-point type type-word (option,...)
// The line is split at the first " on " and the options at the last " (", so a device or a mount point
// may hold blanks and parentheses. A line without " on " gives an empty record.
TMountRecord ParseMountLine(const std::string& sLine);
// The code of a type word (compared in lower case); fsUndefined for any word not known.
TFileSystemType FileSystemTypeFromWord(const std::string& sWord);
// The last record whose mount point equals sMount exactly; an empty record when none or sMount is empty.
TMountRecord ItemForMountPoint(const std::string& sMount, const TMountList& mounts);
std::string FileSystemTypeToString(TFileSystemType code);

} // namespace TMount
