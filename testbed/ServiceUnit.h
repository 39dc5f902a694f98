#pragma once

#include "testbed/Sandbox.h"

#include <string>

// Places the worker's systemd unit of the built bundle into the sandbox's system root, filled in as an
// installer would for the sandbox's user; returns its path. Nothing registers it with systemd.
std::string InstallServiceUnit(const TSandbox& sandbox);
