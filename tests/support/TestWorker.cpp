/*
 * Turns TWorkerKnobs into environment variables for the test build's worker and builds spawn
 * requests on top of WorkerRequest; RunTestWorker runs one such launch to its end. KilledAtStep
 * and KilledAtStalledFile share KilledWhereHeld. It sets a hold point and a release file that is
 * never created, starts the worker quietly and waits for a ".held" marker named after the release
 * path. Then it kills the worker, which stands for a power cut at that point. WorkerLogEnd adds
 * the log's last lines to failure messages.
 */
#include "tests/support/TestWorker.h"

#include "testbed/WorkerLaunch.h"
#include "tests/support/TestSupport.h"
#include "util/FileSystem.h"

#include <cstdlib>

std::vector<std::pair<std::string, std::string>> WorkerKnobEnvironment(const TWorkerKnobs& knobs) {
    std::vector<std::pair<std::string, std::string>> env;
    // Unset optionals and empty strings add nothing, so the worker keeps its own value for those
    // knobs.
    const auto number = [&env](const char* sName, std::optional<int> value) {
        if (value)
            env.emplace_back(sName, std::to_string(*value));
    };
    const auto text = [&env](const char* sName, const std::string& sValue) {
        if (!sValue.empty())
            env.emplace_back(sName, sValue);
    };
    if (knobs.bSandboxVmrunState)
        env.emplace_back("TOLVANE_FAKE_VMRUN_STATE", "");
    number("TOLVANE_TEST_CYCLES", knobs.iCycles);
    number("TOLVANE_TEST_CYCLE_PAUSE_MS", knobs.iCyclePauseMs);
    number("TOLVANE_TEST_HALT_PAUSE_MS", knobs.iHaltPauseMs);
    number("TOLVANE_TEST_TOOL_TIME_LIMIT_MS", knobs.iToolTimeLimitMs);
    number("TOLVANE_TEST_STATEMENT_MS", knobs.iStatementMs);
    number("TOLVANE_TEST_BUSY_MS", knobs.iBusyMs);
    if (knobs.clock)
        env.emplace_back("TOLVANE_TEST_CLOCK", DateTimeToISO(*knobs.clock));
    text("TOLVANE_TEST_STALL_FILE", knobs.sStallFile);
    text("TOLVANE_TEST_STALL_RELEASE", knobs.sStallRelease);
    text("TOLVANE_TEST_HOLD_STEP", knobs.sHoldStep);
    text("TOLVANE_TEST_DISK_FULL_FILE", knobs.sDiskFullFile);
    if (knobs.bReuseFreedMemory) {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // Appends to whatever ASAN_OPTIONS this process has, so the sanitizer's other settings
        // carry over. When nothing is set, the result is ":quarantine_size_mb=0".
        env.emplace_back("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0");
    }
    return env;
}

TWorkerKnobs ShortLaunch(int iCycles, int iCyclePauseMs) {
    // Example: ShortLaunch(3) gives 3 cycles 10 ms apart, a 50 ms halt pause and the sandboxed
    // vmrun state, with every other knob left unset.
    return {
        .iCycles = iCycles, .iCyclePauseMs = iCyclePauseMs, .iHaltPauseMs = 50, .bSandboxVmrunState = true};
}

TSpawnRequest TestWorkerRequest(const TSandbox& sandbox, const TWorkerKnobs& knobs,
                                const std::vector<std::string>& extraArgs) {
    TSpawnRequest request = WorkerRequest(sandbox);
    // Extra arguments go after those that WorkerRequest put in, and the knob variables go after
    // its own environment entries.
    request.args.insert(request.args.end(), extraArgs.begin(), extraArgs.end());
    const auto env = WorkerKnobEnvironment(knobs);
    request.extraEnvironment.insert(request.extraEnvironment.end(), env.begin(), env.end());
    return request;
}

TSpawnRequest QuietTestWorkerRequest(const TSandbox& sandbox, const TWorkerKnobs& knobs) {
    TSpawnRequest request = TestWorkerRequest(sandbox, knobs);
    request.output = TStdStream::ssNull;
    request.error = TStdStream::ssNull;
    return request;
}

TChildResult RunTestWorker(const TSandbox& sandbox, const TWorkerKnobs& knobs,
                           const std::vector<std::string>& extraArgs, int iTimeoutSeconds) {
    return RunChild(TestWorkerRequest(sandbox, knobs, extraArgs), iTimeoutSeconds);
}

std::string WorkerLogEnd(const TSandbox& sandbox) {
    constexpr size_t cLines = 20;
    const std::vector<std::string> log = LogMessages(sandbox.WorkerLogFile());
    std::string end = "the end of the worker's log:";
    // Starts 20 lines from the end, or at 0 for a shorter log: a 25-line log shows entries 5 to
    // 24, counted from 0.
    for (size_t i = log.size() > cLines ? log.size() - cLines : 0; i < log.size(); ++i)
        end += "\n  " + log[i];
    return end;
}

namespace {

// The worker started with the knobs, killed once it holds where they say, with a release that never comes.
// A worker that ends or never starts fails at once: it would never hold.
::testing::AssertionResult KilledWhereHeld(const TSandbox& sandbox, TWorkerKnobs knobs,
                                           const std::string& sWhere, int iWaitSeconds) {
    // The release path is named after sWhere under the sandbox base and is never created, so once
    // the worker holds, it waits there until it is killed.
    knobs.sStallRelease = sandbox.Base() + "/release at " + sWhere;
    TChildProcess worker(QuietTestWorkerRequest(sandbox, knobs));
    if (!worker.Started())
        return ::testing::AssertionFailure() << "the worker did not start";
    const std::string marker = knobs.sStallRelease + ".held";
    // The wait ends as soon as the marker appears or the worker stops running; its result is
    // ignored because both states are read again below.
    HoldsWithin([&] { return FileExists(marker) || !ProcessRuns(worker.Pid()); }, iWaitSeconds);
    const bool held = FileExists(marker);
    // The marker decides: a worker that held and then died still counts as held.
    const bool ended = !held && !ProcessRuns(worker.Pid());
    // The worker is killed whatever the outcome, so no launch outlives the check.
    worker.Kill();
    if (held)
        return ::testing::AssertionSuccess();
    if (ended)
        return ::testing::AssertionFailure()
               << "the worker ended with status " << worker.Wait() << " before it held at \"" << sWhere
               << "\"; " << WorkerLogEnd(sandbox);
    return ::testing::AssertionFailure() << "the worker did not hold at \"" << sWhere << "\" within "
                                         << iWaitSeconds << " s; " << WorkerLogEnd(sandbox);
}

} // namespace

::testing::AssertionResult KilledAtStep(const TSandbox& sandbox, TWorkerKnobs knobs, const std::string& sStep,
                                        int iWaitSeconds) {
    // The step name serves both as the hold knob and as the name in the release file's path.
    knobs.sHoldStep = sStep;
    return KilledWhereHeld(sandbox, knobs, sStep, iWaitSeconds);
}

::testing::AssertionResult KilledAtStalledFile(const TSandbox& sandbox, TWorkerKnobs knobs,
                                               int iWaitSeconds) {
    // The stalled file's path names the release file, so the knobs must already set sStallFile;
    // without it the worker has no point to hold at.
    return KilledWhereHeld(sandbox, knobs, knobs.sStallFile, iWaitSeconds);
}
