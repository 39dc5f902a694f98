#pragma once

// The length of one launch. Tests shorten it through the variables TOLVANE_TEST_CYCLES,
// TOLVANE_TEST_CYCLE_PAUSE_MS and TOLVANE_TEST_HALT_PAUSE_MS; a normal start sets none of them.
struct TWorkerTiming {
    int iCycles = 900;
    int iCyclePauseMs = 1000;
    int iHaltPauseMs = 21000;
};

TWorkerTiming WorkerTiming();
void SleepMilliseconds(int iMs);
