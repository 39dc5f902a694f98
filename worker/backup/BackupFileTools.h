#pragma once

#include "util/DateTime.h"

#include <string>

// Small tools of the backup and the restore: the stored name of a configuration file, the digest of a
// file through the system's md5 tool and the time spans of the worker's log lines.

// Renames the file to the same folder and base name with ".tvx" in place of its last extension (".vmx"
// in the reverse); the outcome is not checked.
void ChangeVmxToTvx(const std::string& sPath);
void ChangeTvxToVmx(const std::string& sPath);
// The whole seconds from t2 to t1 as the log shows a duration; the later time comes first.
std::string humanReadableTimeSpan(TDateTime t1, TDateTime t2);
// The MD5 digest of a file as 32 lower-case hex digits, from the md5 tool; empty when the path is missing
// or the tool gives no answer.
std::string runMd5(const std::string& sPath);
// The digest in the md5 tool's answer: "md5 -q" prints it alone, md5sum as the first field, with a
// backslash before it when it had to escape the file's name.
std::string Md5DigestFromOutput(const std::string& sOutput);
