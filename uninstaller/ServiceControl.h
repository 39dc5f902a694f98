#pragma once

#include "shell/Shell.h"

#include <string>

// The worker's service through the service manager's tool (launchctl on macOS, systemctl here), taken from
// the platform's fixed place and run as root. Each returns the tool's exit status: 0 when it did what was
// asked.

// The tool's arguments for a launchctl verb: on this platform "unload" of the definition is
// "disable --now" of its name and "stop" is "stop".
TScriptArguments ServiceCommandArguments(const std::string& sVerb, const std::string& sArgument);
// The command line as a person would type it, for messages.
std::string ServiceCommandText(const std::string& sVerb, const std::string& sArgument);

int runLaunchCtl(const std::string& sVerb, const std::string& sArgument);
int unloadService(const std::string& sServiceFile);
int stopService(const std::string& sName);
