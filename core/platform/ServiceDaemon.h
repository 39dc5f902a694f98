#pragma once

#include <string>

// The worker's service definition, which the product's installer writes and these programs only look for
// (the uninstaller removes it): launchd's property list on macOS, a systemd unit elsewhere.
std::string ServiceDaemonFilePath();
bool ServiceDaemonFileExists();
// The name the service manager knows the worker by: the definition's file name.
std::string ServiceDaemonName();
// Whether the service manager runs on this system: launchd always on macOS; elsewhere systemd, which
// runs exactly when its folder "/run/systemd/system" exists (a container or another init has none).
bool ServiceManagerRunning();
