#pragma once

#include <string>

// A machine's configuration path, as the database or the command line gives it, before vmrun sees it.
// vmrun reads its arguments as it likes: a text that begins with "-" or "+" may be taken as an option or a
// command, and a file other than a machine's configuration is none of the job's business. Each answer is
// the refusal as the job records it ("Refused: ..."), or empty when the path passes.

// The path's form alone: absolute (so it begins with neither "-" nor "+"), ending in ".vmx" and in a folder
// below the top of the file system (a backup copies the other files of its folder).
std::string VmxPathRefusal(const std::string& sVmx);
// The form, and a regular file there that the thread can read with the rights it holds (the user's in the
// worker), looked at without following a link.
std::string VmxArgumentRefusal(const std::string& sVmx);
// True when the form is right but nothing is at the path, as the thread sees it: a machine whose
// configuration is gone.
bool VmxIsGone(const std::string& sVmx);
