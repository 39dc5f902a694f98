/*
 * Runs a started TChildProcess under a total time limit, an optional quiet limit and an output
 * byte limit. RunBounded fixes one overall end, then reads pieces with ReadOutputSome, each time
 * using a deadline from NextDeadline. It counts the bytes and passes each piece to onPiece. When a
 * bound is passed, EndAtBound kills the program, logs which bound it was and returns the matching
 * code. Once the output closes, the program gets until the same overall end to exit.
 */
#include "shell/BoundedRun.h"

#include "log/LogWriter.h"

#include <algorithm>

namespace {

using TClock = std::chrono::steady_clock;

std::string Duration(std::chrono::milliseconds time) {
    const auto ms = time.count();
    // 30000 ms gives "30 seconds" and 1500 ms gives "1500 milliseconds".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " milliseconds";
}

// The end of the wait for the next piece: the time limit, or sooner the quiet limit from now.
TSteadyTime NextDeadline(TSteadyTime end, const TRunLimits& limits) {
    // A zero or negative quiet limit turns the quiet check off.
    if (limits.quietLimit.count() <= 0)
        return end;
    // With 60 s left and a 10 s quiet limit, the wait ends 10 s from now; since this is recomputed
    // per call, each piece restarts the quiet window.
    return std::min(end, TClock::now() + limits.quietLimit);
}

} // namespace

int EndAtBound(TChildProcess& child, const std::string& sProgram, int iResult, const TRunLimits& limits,
               bool bQuiet) {
    child.Kill();
    std::string why;
    if (iResult == cOutputPastLimit)
        why = "its output went past " + std::to_string(limits.iMaxOutputBytes) + " bytes.";
    else if (bQuiet)
        why = "no output for " + Duration(limits.quietLimit) + ".";
    else
        why = "still running after " + Duration(limits.timeLimit) + ".";
    WriteTextLogLine(sProgram + " was ended: " + why);
    return iResult;
}

int RunBounded(TChildProcess& child, const std::string& sProgram, const TRunLimits& limits,
               const std::function<void(const std::string&)>& onPiece) {
    const TSteadyTime end = TClock::now() + limits.timeLimit;
    size_t total = 0;
    std::string piece;
    while (true) {
        piece.clear();
        const TOutputWait wait = child.ReadOutputSome(piece, NextDeadline(end, limits));
        if (wait == TOutputWait::owClosed)
            break;
        if (wait == TOutputWait::owTimeUp)
            return EndAtBound(child, sProgram, cPastTimeLimit, limits, TClock::now() < end);
        total += piece.size();
        // The piece that crosses the limit is counted but never handed on: with a limit of 1000,
        // pieces of 600 and 500 give 1100, and the second piece is dropped.
        if (total > limits.iMaxOutputBytes)
            return EndAtBound(child, sProgram, cOutputPastLimit, limits);
        if (onPiece)
            onPiece(piece);
    }
    // A program may close its output and go on running.
    if (!child.WaitUntil(end))
        return EndAtBound(child, sProgram, cPastTimeLimit, limits);
    return child.Wait();
}
