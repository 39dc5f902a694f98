#pragma once

#include <string>

// The worker's service definition, which the product's installer writes and these programs only look for
// (the uninstaller removes it).
std::string ServiceDaemonFilePath();
bool ServiceDaemonFileExists();
