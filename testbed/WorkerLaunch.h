#pragma once

#include "testbed/Sandbox.h"

#include "shell/ChildProcess.h"

#include <string>

// The worker on a sandbox as its service unit starts it: the per-user folder and the bundle's library on
// its command line, the sandbox's root prefix in its environment. sProgram: another build of the worker (a
// benchmark's baseline); empty for this build's. The streams are the caller's to choose.
TSpawnRequest WorkerRequest(const TSandbox& sandbox, const std::string& sProgram = "");

// One launch of the worker program on a sandbox, for the programs built without the test hooks (the demo
// and the benchmarks), in which a launch runs its full 900 cycles of a second each. The worker is stopped
// as the service manager stops it (SIGTERM) once it has closed the log sections of the jobs it was given
// and waits for its next cycle, or when the time is up.
struct TWorkerLaunch {
    bool bJobsDone = false; // the worker closed the log sections of every job it was given
    bool bStopped = false;  // stopped by the signal rather than ended by itself
    int iExitCode = -1;     // when it ended by itself
    std::string sOutput;    // standard output and standard error together
};

// sProgram: another build of the worker (a benchmark's baseline); empty for this build's.
TWorkerLaunch RunWorkerForJobs(const TSandbox& sandbox, int iJobs, int iTimeoutSeconds = 600,
                               const std::string& sProgram = "");
