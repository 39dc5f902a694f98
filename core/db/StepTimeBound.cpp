#include "db/StepTimeBound.h"

#include <chrono>
#include <cstdint>
#include <sqlite3.h>

namespace {

using TClock = std::chrono::steady_clock;

thread_local TClock::time_point t_stepStart = TClock::now();
thread_local int t_lastStopMs = 0;

// SQLite asks this every cProgressOps instructions; the bound travels in the callback's argument, so the
// connection needs nothing that outlives it.
constexpr int cProgressOps = 10000;

int StopWhenPastBound(void* arg) {
    const auto iMaxStepMs = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    if (TClock::now() - t_stepStart <= std::chrono::milliseconds(iMaxStepMs))
        return 0;
    t_lastStopMs = iMaxStepMs;
    return 1;
}

} // namespace

namespace TStepTimeBound {

void Install(sqlite3* db, int iMaxStepMs) {
    sqlite3_progress_handler(db, cProgressOps, StopWhenPastBound,
                             reinterpret_cast<void*>(static_cast<intptr_t>(iMaxStepMs)));
}

void StepStarts() {
    t_stepStart = TClock::now();
    t_lastStopMs = 0;
}

int LastStopMs() {
    return t_lastStopMs;
}

} // namespace TStepTimeBound
