#pragma once

#include <string>
#include <vector>

// The one table of the command-line tools: where each lives on this platform, the key that names it in
// the environment file and the process-wide setting that holds its path.
struct TToolEntry {
    const char* sName;     // "cp"
    const char* sIniKey;   // "osx.cp", in section "system"
    const char* sDefault;  // the platform's fixed path
    std::string* pSetting; // sCpPath
};

// The twelve tools of section "system", in the environment file's order.
const std::vector<TToolEntry>& SystemToolTable();

// Where a program running as root takes the tool from: its fixed path below the system root, so that a
// sandboxed installation has tools of its own there.
std::string FixedToolPath(const TToolEntry& tool);
// The same by the tool's name ("launchctl"); empty for a name the table does not know.
std::string FixedToolPath(const std::string& sName);
