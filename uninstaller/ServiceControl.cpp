/*
 * Builds the service tool's command for a launchctl-style verb and runs it, mapping verbs to
 * systemctl form on builds without __APPLE__. The text used in messages is built from the same
 * arguments as the command that is run, so the two agree.
 */
#include "uninstaller/ServiceControl.h"

#include "platform/ToolTable.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"

namespace {

// The tool at the platform's fixed place, whatever the user's environment file names: root runs it.
std::string ServiceToolPath() {
    // An empty sLaunchCtlPath means no path was set, so the platform's fixed launchctl path is
    // used.
    return sLaunchCtlPath.empty() ? FixedToolPath("launchctl") : sLaunchCtlPath;
}

} // namespace

TScriptArguments ServiceCommandArguments(const std::string& sVerb, const std::string& sArgument) {
#ifdef __APPLE__
    TScriptArguments args{sVerb};
    if (!sArgument.empty())
        args.push_back(sArgument);
    return args;
#else
    // For example, unload of dir/w.service gives "disable --now w.service", and stop of a name
    // gives "stop" followed by that name.
    TScriptArguments args =
        sVerb == "unload" ? TScriptArguments{"disable", "--now"} : TScriptArguments{sVerb};
    if (!sArgument.empty())
        args.push_back(ExtractFileName(sArgument));
    return args;
#endif
}

std::string ServiceCommandText(const std::string& sVerb, const std::string& sArgument) {
    std::string text = ExtractFileName(ServiceToolPath());
    for (const std::string& arg : ServiceCommandArguments(sVerb, sArgument))
        text += " " + arg;
    return text;
}

int runLaunchCtl(const std::string& sVerb, const std::string& sArgument) {
    std::string output;
    // Runs from "/" under the service-control limits; the output is discarded and only the exit
    // status is returned.
    return TShell::RunTask(ServiceToolPath(), "/", ServiceCommandArguments(sVerb, sArgument), output,
                           ToolLimits(TTool::tlServiceControl));
}

int unloadService(const std::string& sServiceFile) {
    return runLaunchCtl("unload", sServiceFile);
}

int stopService(const std::string& sName) {
    return runLaunchCtl("stop", sName);
}
