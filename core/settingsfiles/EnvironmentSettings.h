#pragma once

#include "platform/ToolTable.h"

#include <string>
#include <utility>
#include <vector>

class TIniFile;

// The environment file "tolvane.ini" in the per-user folder: where the user's folders, the application
// bundle, VMware Fusion and the command-line tools are, for the programs that run without a window. The
// desktop application rewrites it at every start; keys it does not know survive.
struct TEnvironmentValues {
    std::string homePath = {};
    std::string appBundlePath = {};  // no trailing "/"
    std::string appLibraryPath = {}; // ending in "/"
    std::string userAppLogPath = {}; // ending in "/"
    std::string fusionBundlePath = {};
    std::string vmrunPath = {};
    // Key of section "system" and the tool's path (empty when missing), in the file's order.
    std::vector<std::pair<std::string, std::string>> toolPaths = {};
};

std::string EnvironmentFilePath();

// Writes the values into the sections "base", "vmware" and "system", in that order for a new file.
void WriteEnvironmentValues(TIniFile& ini, const TEnvironmentValues& values);

// Finds VMware Fusion and the tools (each missing one is reported once), rewrites the environment file and
// sets the Fusion bundle, the tool paths and the application's version from its Info.plist.
void SaveEnvironmentSettings();
// The same with the given tools in place of the platform's table.
void SaveEnvironmentSettings(const std::vector<TToolEntry>& tools);
