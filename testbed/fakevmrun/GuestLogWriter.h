#pragma once

#include <string>

namespace fakevmrun {

// A guest that goes on writing its log while the host works on the machine: a detached process appends
// iLines lines to the log, one every iPauseMs milliseconds, and stops early when the log is gone. The
// command that starts it returns at once and holds none of its caller's output open.
void StartGuestLogWriter(const std::string& sLogPath, int iLines, int iPauseMs);

} // namespace fakevmrun
