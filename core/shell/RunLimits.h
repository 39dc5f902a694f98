#pragma once

#include <chrono>
#include <cstddef>

// What is kept of a started program's output and how long it may run. A program that writes more than
// iMaxOutputBytes, is still running after timeLimit, or (when quietLimit is above zero) writes nothing
// for quietLimit is ended, and the run fails with the reason in the log.
struct TRunLimits {
    size_t iMaxOutputBytes = 0;
    std::chrono::milliseconds timeLimit{0};
    std::chrono::milliseconds quietLimit{0};
};

// The result of a run whose program wrote more than its limit and was ended.
constexpr int cOutputPastLimit = -1;
// The result of a run whose program was still running at its time limit (or silent past its quiet limit)
// and was ended.
constexpr int cPastTimeLimit = -2;
