#pragma once

#include <string>

// The forms in which file names reach zip and unzip, so that none is read as an option or a wildcard.
// Both tools match the names they are given as patterns: "\", "[", "*" and "?" are taken literally only
// when escaped.

// A line of a zip include list ("-i@"): each special character behind a "\".
std::string ZipListEntry(const std::string& sName);
// The zip file argument of zip and unzip: "./" before a relative name; for unzip, which looks for the
// zip file by pattern only when its path holds a wildcard, "[", "*" and "?" of the file name are
// bracketed and its "\" doubled.
std::string ZipArchiveArgument(const std::string& sZipPath);
std::string UnzipArchiveArgument(const std::string& sZipPath);
// A member argument of unzip: escaped as in an include list, and a leading "-" escaped too.
std::string UnzipMemberArgument(const std::string& sMember);
