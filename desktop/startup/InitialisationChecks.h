#pragma once

#include <string>

// The desktop application's start, before any window exists: VMware Fusion has registered machines, the
// bundle and per-user folders, the dark appearance, the environment file, the general settings, the
// bundle's scripts, the database (created from the template, brought to the current version) and the
// user's identity. False when the start failed (the reason has been shown through the notifier): the
// program body then ends without a window. With no registered machine nothing is created or written.
// The program body resets its navigation history afterwards whatever the result.
bool InitialisationChecks();
// The same for the executable at sExecutable in place of the running one.
bool InitialisationChecks(const std::string& sExecutable);
