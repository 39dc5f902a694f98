#pragma once

#include "util/FileDescriptor.h"

#include <string>

// The programs a process running as root may start: only those nobody but root could have put in place or
// could change. The file must exist and be a regular file owned by root (or by the process's own user)
// and writable by neither group nor others; every folder and link on its path, each looked at without
// following it, must be owned the same way, and each folder writable by neither group nor others unless
// it is sticky (like /tmp), which counts only for a name in it that exists already and is root's. A name
// not there yet is refused, and so is a link someone else owns. Looked at with the rights the calling thread
// holds: those of the user a program is started for, so that a refusal never tells that user about an entry
// they could not have looked at themselves.

// The program opened from the very entries checked, so that what is started is what was checked; nothing
// open, with the reason, when it is refused.
[[nodiscard]] TFileDescriptor OpenTrustedProgram(const std::string& sPath, std::string& sReason);

// From now on every program this process starts is checked so at each start and started from the checked
// descriptor (the root worker).
void RequireTrustedPrograms(bool bRequired = true);
bool TrustedProgramsRequired();
