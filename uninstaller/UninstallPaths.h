#pragma once

#include <string>

// The places of an installation that the uninstaller removes, every system path below the root prefix.
struct TUninstallPaths {
    std::string sServiceFile;       // the worker's service definition
    std::string sServiceName;       // the name the service manager knows it by
    std::string sSystemFolder;      // the worker's system folder, without a trailing "/"
    std::string sWorkerProgram;     // the system folder + "/tolvaneWorker"
    std::string sRuntimeLibrary;    // the library installed beside the worker; empty when there is none
    std::string sUninstallerBundle; // the system folder + "/TolvaneUninstall.app"
    std::string sAppBundle;         // "/Applications/Tolvane.app"
    std::string sWorkerLogFolder;   // "/Library/Logs/Tolvane"
    std::string sWorkerOutputLog;   // "/tmp/tolvaneWorker Services.log"
    std::string sLogFolder;         // "/tmp/", where the uninstaller's own log goes
    std::string sLogFileName;       // "TolvaneUninstall.log"
    std::string sHome;              // the asking user's home; empty when none is known
    std::string sUserFolder;        // home + "/Library/Application Support/Tolvane/"; empty without a home
};

// The per-user folder below the home folder.
constexpr const char* cUserFolderBelowHome = "Library/Application Support/Tolvane";

TUninstallPaths UninstallPaths(const std::string& sHome);
