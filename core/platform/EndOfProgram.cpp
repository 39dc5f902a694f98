#include "platform/EndOfProgram.h"

#include <cstdlib>
#include <vector>

namespace {

struct TEndOfProgram {
    std::vector<TCloseStep> closeSteps;
    TEndHook hook;
};

TEndOfProgram& State() {
    static TEndOfProgram state;
    return state;
}

} // namespace

void AddCloseStep(TCloseStep step) {
    if (step)
        State().closeSteps.push_back(std::move(step));
}

void SetEndOfProgramHook(TEndHook hook) {
    State().hook = std::move(hook);
}

void ResetEndOfProgram() {
    State() = TEndOfProgram();
}

void EndProgram(int iExitCode) {
    if (State().hook)
        State().hook(iExitCode);
    std::exit(iExitCode);
}

void StopApplication(int iExitCode) {
    // A copy, so that a step may register or reset without pulling the list away under the loop.
    const std::vector<TCloseStep> steps = State().closeSteps;
    for (const TCloseStep& step : steps) {
        try {
            step();
        } catch (...) {
        }
    }
    EndProgram(iExitCode);
}
