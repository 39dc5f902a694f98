#pragma once

#include "shell/ChildProcess.h"
#include "shell/RunLimits.h"

#include <functional>
#include <string>

// Reads a started program's output under the limits, handing each piece to onPiece, then waits for its
// end: the exit status. A program that passes a bound is killed (even a stopped one) and reaped, the log
// names it and the bound, and the result is cOutputPastLimit or cPastTimeLimit.
int RunBounded(TChildProcess& child, const std::string& sProgram, const TRunLimits& limits,
               const std::function<void(const std::string&)>& onPiece);

// Kills and reaps a program that passed a bound and logs which: iResult is cOutputPastLimit or
// cPastTimeLimit, bQuiet for the quiet limit. Returns iResult.
int EndAtBound(TChildProcess& child, const std::string& sProgram, int iResult, const TRunLimits& limits,
               bool bQuiet = false);
