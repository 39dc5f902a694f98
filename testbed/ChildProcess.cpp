/*
 * Runs a program to its end through TChildProcess and collects its output, exit code, peak memory
 * and processor time into a TChildResult. The request is first rewritten by TPeakReport, so that
 * the started process is measured. The overload that takes a map only builds a TSpawnRequest and
 * hands it on. While the main thread reads the output, a watcher thread waits on a condition
 * variable and kills the process if the timeout passes first.
 */
#include "testbed/ChildProcess.h"

#include "testbed/PeakReport.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

TChildResult RunChild(const std::string& sProgram, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, int iTimeoutSeconds) {
    TSpawnRequest request;
    request.sProgram = sProgram;
    request.args = args;
    // The map's pairs are copied in key order.
    request.extraEnvironment.assign(env.begin(), env.end());
    return RunChild(std::move(request), iTimeoutSeconds);
}

TChildResult RunChild(TSpawnRequest request, int iTimeoutSeconds) {
    request.error = TStdStream::ssToOutput;
    const TPeakReport peak;
    // The process actually started is the request as TPeakReport rewrites it, while the result
    // still names the requested program.
    const TSpawnRequest measured = peak.Measured(request);
    TChildProcess child(measured);
    TChildResult result;
    result.sProgram = request.sProgram;
    if (!child.Started()) {
        result.sOutput = "cannot start " + measured.sProgram;
        return result;
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool timedOut = false;
    // The output ends when the program does; a watch kills a program that outlives its time.
    std::thread watch([&] {
        if (iTimeoutSeconds <= 0)
            return;
        std::unique_lock lock(mutex);
        // The predicate covers both spurious wake-ups and a done flag that was set before the wait
        // began. A result of false means the time ran out with the output still open.
        if (!ended.wait_for(lock, std::chrono::seconds(iTimeoutSeconds), [&] { return done; })) {
            timedOut = true;
            ::kill(child.Pid(), SIGKILL);
        }
    });
    result.sOutput = child.ReadOutputToEnd();
    {
        std::lock_guard lock(mutex);
        // done is set under the mutex so that the watcher cannot miss it between checking the
        // predicate and starting to wait.
        done = true;
    }
    ended.notify_all();
    // The join comes before timedOut is read, which makes the watcher's write to it visible here.
    watch.join();
    const int status = child.Wait();
    const std::optional<long> peakKiB = peak.PeakKiB();
    // A normal exit with cCannotStartStatus and no peak is taken to mean that the program could
    // not be started under the measurer.
    if (!child.EndedBySignal() && status == cCannotStartStatus && !peakKiB) {
        result.sOutput = "cannot start " + request.sProgram;
        return result;
    }
    // Any ending by a signal, including the watcher's SIGKILL, is reported as -1.
    result.iExitCode = child.EndedBySignal() ? -1 : status;
    result.peakKiB = peakKiB;
    // The measuring program's own time is next to nothing beside that of the program it waited for.
    result.iCpuMs = child.CpuMilliseconds();
    if (timedOut)
        result.sOutput += "\nkilled after " + std::to_string(iTimeoutSeconds) + " s\n";
    return result;
}

// Returns the measured peak if there is one. Otherwise it throws, with a reason chosen from
// iExitCode: 0 or above means the program exited without a reported peak, and -1 means it ended by
// a signal.
long TChildResult::PeakResidentKiB() const {
    if (peakKiB)
        return *peakKiB;
    // A program that exited on its own always has its peak reported: without one, the measure failed.
    const std::string why = iExitCode >= 0 ? "it exited with code " + std::to_string(iExitCode) +
                                                 ", but tolvanePeak reported no peak"
                                           : "it did not exit on its own";
    throw std::runtime_error("the peak of " + sProgram + " was not measured: " + why);
}
