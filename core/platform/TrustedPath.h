#pragma once

#include <string>

// Whether a process running as root may start the program at sPath: the rules of rights/TrustedProgram.h
// (an existing regular file that nobody but root could have put in place or could change). The check is
// made again, and the program started from the checked descriptor, at every start once a program requires
// trusted programs.
bool IsTrustedProgramPath(const std::string& sPath, std::string& sReason);
