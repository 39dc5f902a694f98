/*
 * Parses command-line words into flags and path settings, resetting the worker's own settings
 * first so that each call starts from their defaults.
 */
#include "worker/run/WorkerCommandLine.h"

#include "process/ProcessSettings.h"
#include "util/StringUtil.h"

void WorkerReadCLIParameters(const std::vector<std::string>& args) {
    bDebugLogging = false;
    bDebugBackupEnabled = false;
    sBackupNowVmx.clear();
    for (const std::string& raw : args) {
        const std::string arg = Trim(raw);
        if (arg == "DEBUG")
            bDebugLogging = true;
        else if (arg == "BKE")
            bDebugBackupEnabled = true;
        // Words without '=' end here. Keys are trimmed and lower-cased, values only trimmed, so "
        // LibPath = /x " sets the library path to "/x".
        const auto eq = arg.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = LowerCase(Trim(arg.substr(0, eq)));
        const std::string value = Trim(arg.substr(eq + 1));
        if (key == "libpath")
            sAppLibraryPath = value;
        else if (key == "usrapppath")
            sUserAppSupportPath = value;
        else if (key == "backupnow")
            sBackupNowVmx = value;
    }
}
