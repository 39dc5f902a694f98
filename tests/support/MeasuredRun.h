#pragma once

#include "shell/ChildProcess.h"

#include <string>

// A program run to its end with what the system accounts to it: its exit, its output and the peak of its
// resident memory (ru_maxrss from wait4, the program's own, not its children's).
struct TMeasuredRun {
    int iExitCode = -1;   // -1 when the program did not exit normally
    bool bKilled = false; // still running after the time given, and killed
    long lPeakResidentKiB = 0;
    std::string sOutput; // standard output and standard error together
};

// Runs the request (program, arguments, extra environment, working folder) with its output in a file of
// sOutputFile, and kills it after iTimeoutSeconds. The program starts as a copy of this process, whose
// memory counts towards its peak until it is replaced: the peak is an upper bound of the program's own, and
// a test keeps large data out of this process.
TMeasuredRun RunMeasured(const TSpawnRequest& request, const std::string& sOutputFile, int iTimeoutSeconds);
