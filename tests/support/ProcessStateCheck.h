#pragma once

#include <functional>
#include <string>
#include <vector>

// Fails a test that does not leave the process as it found it: what it changed in the process-wide state
// that other tests rely on (the environment, the system root, the database bounds, the working folder) or
// a child it started and left running or unreaped. A test program runs its tests one after another, in any
// order; what one leaves behind would decide whether the next passes.
struct TStateProbe {
    std::string sName;
    // The state as a text, compared before and after each test.
    std::function<std::string()> read;
};

// Checks every test of the program from now on, with the probes of the program's own state added.
void CheckProcessStateAroundEveryTest(std::vector<TStateProbe> extraProbes = {});
