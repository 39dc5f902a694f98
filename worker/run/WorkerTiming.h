#pragma once

#include "db/UntrustedDatabase.h"
#include "util/DateTime.h"

#include <optional>

// The length of one launch: 900 cycles of a job step and a one-second pause, the pause before a halted
// start ends, and the longest one step of a database statement may run. A build made for the tests
// (TOLVANE_TEST_HOOKS) lets them shorten it through the variables TOLVANE_TEST_CYCLES,
// TOLVANE_TEST_CYCLE_PAUSE_MS, TOLVANE_TEST_HALT_PAUSE_MS, TOLVANE_TEST_STATEMENT_MS and
// TOLVANE_TEST_BUSY_MS (the wait for another program's lock), cap the time limit
// of every program the worker starts through TOLVANE_TEST_TOOL_TIME_LIMIT_MS, and fix the time its cycles
// take for deciding what is due through TOLVANE_TEST_CLOCK (a local date-time such as
// "2024-05-17T09:30:00.000"); any other build ignores them.
struct TWorkerTiming {
    int iCycles = 900;
    int iCyclePauseMs = 1000;
    int iHaltPauseMs = 21000;
    int iToolTimeCapMs = 0; // 0: the table of limits as it stands
    int iMaxStepMs = TDatabaseBounds{}.iMaxStepMs;
    int iBusyTimeoutMs = TDatabaseBounds{}.iBusyTimeoutMs;
    std::optional<TDateTime> cycleClock = {}; // empty: the system clock
};

TWorkerTiming WorkerTiming();
void SleepMilliseconds(int iMs);
