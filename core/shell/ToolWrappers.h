#pragma once

#include <string>
#include <vector>

// Small starters of single system tools, whose paths are the process-wide tool settings. They report
// nothing beyond what each returns; an empty tool path starts nothing.

// chmod mode file, only when the file exists.
void runChmod(const std::string& sFile, const std::string& sMode);
// The trimmed output of id with the option (none when empty); empty when the tool fails or is missing.
// The full name ("-F") comes from the account database where id has no such option.
std::string runId(const std::string& sOption);
// cp [option] source destination.
void runCp(const std::string& sSource, const std::string& sDestination, const std::string& sOption);
// unzip options... archive member, in the folder; the exit status. The archive and the member are passed in
// the forms that unzip takes literally.
int runUnZip(const std::string& sMember, const std::string& sArchive, const std::string& sFolder,
             const std::vector<std::string>& options);
// unzip -p archive member, in the folder: the member's bytes as unzip unpacks them to its output, nothing
// written to a disk, and never more than maxBytes whatever the zip claims (unzip is ended past them). The
// exit status, cOutputPastLimit when the member held more, cPastTimeLimit when unzip took too long.
int runUnZipToMemory(const std::string& sMember, const std::string& sArchive, const std::string& sFolder,
                     size_t maxBytes, std::string& sBytes);
