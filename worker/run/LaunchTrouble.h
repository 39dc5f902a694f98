#pragma once

#include <string>

// Trouble that costs the worker a cycle or its launch (the database, the disk): named on standard error,
// where the service manager keeps it, and in the worker's log, where the jobs' trouble is looked for. A
// log that cannot be written is passed over.
void ReportLaunchTrouble(const std::string& sLine);
