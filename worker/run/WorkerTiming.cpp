/*
 * Builds the launch timing from its defaults, lets a test build override its fields from
 * environment variables, and sleeps for a given time.
 */
#include "worker/run/WorkerTiming.h"

#include <chrono>
#include <thread>

#ifdef TOLVANE_TEST_HOOKS
#include "util/StringUtil.h"

#include <cstdlib>

namespace {

void Override(const char* name, int& value) {
    const char* p = std::getenv(name);
    long long v = 0;
    // A value that does not parse, or lies outside 0 to 1,000,000, leaves the default in place.
    if (p && TryStrToInt64(p, v) && v >= 0 && v <= 1'000'000)
        value = static_cast<int>(v);
}

} // namespace
#endif

TWorkerTiming WorkerTiming() {
    TWorkerTiming t;
#ifdef TOLVANE_TEST_HOOKS
    Override("TOLVANE_TEST_CYCLES", t.iCycles);
    Override("TOLVANE_TEST_CYCLE_PAUSE_MS", t.iCyclePauseMs);
    Override("TOLVANE_TEST_HALT_PAUSE_MS", t.iHaltPauseMs);
    Override("TOLVANE_TEST_TOOL_TIME_LIMIT_MS", t.iToolTimeCapMs);
    Override("TOLVANE_TEST_STATEMENT_MS", t.iMaxStepMs);
    Override("TOLVANE_TEST_BUSY_MS", t.iBusyTimeoutMs);
    if (const char* clock = std::getenv("TOLVANE_TEST_CLOCK"))
        t.cycleClock = ISOToDateTime(clock);
#endif
    return t;
}

void SleepMilliseconds(int iMs) {
    // A pause of zero or less returns at once.
    if (iMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(iMs));
}
