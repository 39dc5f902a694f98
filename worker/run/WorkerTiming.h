#pragma once

// The length of one launch: 900 cycles of a job step and a one-second pause, and the pause before a
// halted start ends. A build made for the tests (TOLVANE_TEST_HOOKS) lets them shorten it through the
// variables TOLVANE_TEST_CYCLES, TOLVANE_TEST_CYCLE_PAUSE_MS and TOLVANE_TEST_HALT_PAUSE_MS; any other
// build ignores them.
struct TWorkerTiming {
    int iCycles = 900;
    int iCyclePauseMs = 1000;
    int iHaltPauseMs = 21000;
};

TWorkerTiming WorkerTiming();
void SleepMilliseconds(int iMs);
