#pragma once

#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"
#include "util/DateTime.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The knobs of the test build's worker for one launch. A knob left empty is not set, so the worker keeps
// its own value for it.
struct TWorkerKnobs {
    // TOLVANE_TEST_CYCLES, _CYCLE_PAUSE_MS and _HALT_PAUSE_MS: the cycles of the launch, the pause
    // between two of them and the pause before the launch ends.
    std::optional<int> iCycles = {};
    std::optional<int> iCyclePauseMs = {};
    std::optional<int> iHaltPauseMs = {};
    // TOLVANE_TEST_CLOCK: the time its cycles take for deciding what is due.
    std::optional<TDateTime> clock = {};
    // TOLVANE_TEST_TOOL_TIME_LIMIT_MS: the longest any program the worker starts may run.
    std::optional<int> iToolTimeLimitMs = {};
    // TOLVANE_TEST_STATEMENT_MS: the longest one step of a database statement may run.
    std::optional<int> iStatementMs = {};
    // TOLVANE_TEST_BUSY_MS: how long a statement waits for another program's lock.
    std::optional<int> iBusyMs = {};
    // TOLVANE_TEST_STALL_FILE and _STALL_RELEASE: the file whose copy waits after its first block, and the
    // file whose presence ends that wait.
    std::string sStallFile = {};
    std::string sStallRelease = {};
    // TOLVANE_TEST_HOLD_STEP: the step of a job (worker/jobrecord/StepHold.h) at which the worker waits until
    // the release file exists.
    std::string sHoldStep = {};
    // TOLVANE_TEST_DISK_FULL_FILE: the file (a name without folder) whose every write fails with ENOSPC,
    // as when the backup disk fills up exactly there.
    std::string sDiskFullFile = {};
    // TOLVANE_FAKE_VMRUN_STATE set empty, so that the fake vmrun keeps its state beside itself in the
    // sandbox whatever this process has set.
    bool bSandboxVmrunState = false;
    // ASAN_OPTIONS with the sanitizer's quarantine off, so that freed memory is reused at once and the
    // peak resident size is what the worker holds at once, not what all its cycles freed.
    bool bReuseFreedMemory = false;
};

// The wait for another program's lock (iBusyMs) of a launch whose test holds the database's lock itself:
// short enough that a held lock soon shows, long enough that the test's own reads, slowed however much by a
// loaded machine, never make a write of the worker's fail while no lock is held.
constexpr int cTestLockWaitMs = 2000;

// A short launch on the sandbox: iCycles cycles iCyclePauseMs apart, a short pause before it ends, and the
// fake vmrun's state kept in the sandbox.
TWorkerKnobs ShortLaunch(int iCycles, int iCyclePauseMs = 10);

// The knobs as environment variables, for a request or a service of one's own.
std::vector<std::pair<std::string, std::string>> WorkerKnobEnvironment(const TWorkerKnobs& knobs);
// The worker on the sandbox as WorkerRequest starts it, with the knobs in its environment and extraArgs
// after its two folders.
TSpawnRequest TestWorkerRequest(const TSandbox& sandbox, const TWorkerKnobs& knobs,
                                const std::vector<std::string>& extraArgs = {});
// The same with its output and error discarded, for a launch that a test starts, watches while it runs and
// ends itself.
TSpawnRequest QuietTestWorkerRequest(const TSandbox& sandbox, const TWorkerKnobs& knobs);
// Runs that launch to its end (RunChild: output and error together, killed after iTimeoutSeconds above 0).
TChildResult RunTestWorker(const TSandbox& sandbox, const TWorkerKnobs& knobs,
                           const std::vector<std::string>& extraArgs = {}, int iTimeoutSeconds = 0);
// The last lines of the worker's log on the sandbox, for a failure that tells where a launch stood.
std::string WorkerLogEnd(const TSandbox& sandbox);
// A power cut at a step of a job: the worker started with the knobs, held at sStep
// (worker/jobrecord/StepHold.h) with a release that never comes, and killed once it holds there. A failure,
// with the end of the worker's log, when it ended first or did not get there within iWaitSeconds.
::testing::AssertionResult KilledAtStep(const TSandbox& sandbox, TWorkerKnobs knobs, const std::string& sStep,
                                        int iWaitSeconds);
// The same at the copy or the removal of the file that sStallFile of the knobs names (CopyStall.h).
::testing::AssertionResult KilledAtStalledFile(const TSandbox& sandbox, TWorkerKnobs knobs, int iWaitSeconds);
