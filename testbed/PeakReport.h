#pragma once

#include "shell/ChildProcess.h"

#include <optional>
#include <string>

// A program's peak memory, its own and that of the programs it started and waited for, without the caller's:
// a program forked from the caller counts the caller's size as its own until it starts, so the test bed's
// tolvanePeak starts it instead and writes its peak into this report, a temporary file that ends with it.
class TPeakReport {
public:
    TPeakReport(); // an empty file below TMPDIR or /tmp
    ~TPeakReport();
    TPeakReport(const TPeakReport&) = delete;
    TPeakReport& operator=(const TPeakReport&) = delete;

    // The request run by tolvanePeak, which reports here, with the same arguments, folder, environment and
    // streams; it ends as the program did, or with cCannotStartStatus when the program could not start.
    TSpawnRequest Measured(TSpawnRequest request) const;
    // Once tolvanePeak has ended: the program's peak in KiB, none when it never ran or was killed.
    std::optional<long> PeakKiB() const;

private:
    std::string m_path;
};
