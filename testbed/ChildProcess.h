#pragma once

#include "shell/ChildProcess.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Runs a built program the way a service manager would: by full path with an argument vector, extra
// environment variables, standard output and standard error collected together.
struct TChildResult {
    int iExitCode = -1; // -1 when the program did not exit normally
    std::string sOutput;
    // The most memory it held at once (with what it started and waited for); none when it was not measured.
    std::optional<long> peakKiB;
    long long iCpuMs = 0; // the processor time it took
    std::string sProgram;

    // The peak, for a check against a bound. A measure that never came throws, saying why, so that no check
    // passes on a peak that was never measured.
    long PeakResidentKiB() const;
};

// With iTimeoutSeconds above 0, a program still running after that long is killed (exit code -1, no peak) and
// the output ends with a line saying so.
TChildResult RunChild(const std::string& sProgram, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}, int iTimeoutSeconds = 0);
// The same for a request; its standard error goes with its output whatever the request says.
TChildResult RunChild(TSpawnRequest request, int iTimeoutSeconds = 0);
