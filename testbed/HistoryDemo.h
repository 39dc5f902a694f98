#pragma once

#include "testbed/Sandbox.h"

#include <string>
#include <vector>

// The demo's history for the main window, the activity log and the e-mail settings: the machines as
// active backups, two of them on the first default schedule, a last backup, the worker's activity-log rows
// of a few days and the mail settings. Made in the sandbox's database (created first when there is none)
// before the program starts. The times are fixed; the default schedules are dated today, as at every
// first start.
void AddHistoryDemo(const TSandbox& sandbox, const std::vector<std::string>& vmxPaths);
