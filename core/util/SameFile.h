#pragma once

#include <string>

// What can be told of two paths: whether they name one file.
enum class TSameFile {
    sfSame,
    sfDifferent,
    sfCannotTell, // either path cannot be looked at, or is empty or relative
};

// Whether two paths name one file, however each is spelled: a link to a folder on the way, "." and ".."
// steps or doubled slashes do not make another file. Letter case counts as the file system counts it:
// paths here are case-sensitive, so two spellings that differ in case are two files unless a folder that
// ignores case finds the one file by both. Files are told apart by what they are (the same file on the same
// device), looked at with the rights the calling thread holds (the user's in the worker); where either path
// cannot be looked at (missing, or behind a folder the thread may not enter), the answer is "cannot tell",
// never "different", since what it names may still be the other file. The same text names the same file.
// Only absolute paths are looked at: an empty or relative one (relative to which folder?) cannot be told
// from any path, itself included.
TSameFile IsSameFile(const std::string& sPath, const std::string& sOther);
