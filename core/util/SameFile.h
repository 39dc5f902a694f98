#pragma once

#include <string>

// Whether two paths name one file, however each is spelled: a link to a folder on the way, "." and ".."
// steps or doubled slashes do not make another file, while another letter case does (paths here are
// case-sensitive). Files that the calling thread can look at (with the rights it holds: the user's in the
// worker) are the same when they are the same file on the same device; where either cannot be looked at,
// their paths are compared with every link the thread can follow resolved and the steps taken out. Only
// absolute paths name a file; an empty or relative one names none.
bool IsSameFile(const std::string& sPath, const std::string& sOther);
