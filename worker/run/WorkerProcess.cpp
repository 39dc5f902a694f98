#include "worker/run/WorkerProcess.h"

#include "db/AppDB.h"
#include "log/RecurringLines.h"
#include "rights/FileRights.h"
#include "shell/ToolLimits.h"
#include "worker/run/LaunchTrouble.h"
#include "worker/run/ProcessJobs.h"
#include "worker/run/WorkerStartup.h"
#include "worker/run/WorkerTiming.h"

#include <chrono>
#include <cxxabi.h>
#include <exception>
#include <iostream>
#include <memory>
#include <typeinfo>

namespace {

std::string ClassName(const std::type_info* type) {
    if (!type)
        return "unknown exception";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : type->name();
}

// The line that tells why the launch ends, on standard output as always, and named as trouble on standard
// error and in the worker's log.
int EndLaunch(const std::string& sWhy) {
    std::cout << sWhy << std::endl;
    ReportLaunchTrouble("the launch ends: " + sWhy);
    return 1;
}

} // namespace

int RunWorkerProcess(int argc, char** argv) {
    CapToolTimeLimits(std::chrono::milliseconds(WorkerTiming().iToolTimeCapMs));
    WorkerInitialisationChecks(std::vector<std::string>(argv + 1, argv + argc));
    try {
        firstRun();
        // From here on the worker works in the places of the user it serves with that user's rights, and
        // every program it starts runs as that user; it takes its own rights back only for its own log.
        const TUserRights asUser;
        const bool bVersionChecked = OpenSQLDatabase();
        const TWorkerTiming timing = WorkerTiming();
        TLaunchState state;
        state.bVersionChecked = bVersionChecked;
        for (int cycle = 0; cycle < timing.iCycles; ++cycle) {
            ProcessJobs(cycle, state, timing.cycleClock.value_or(Now()));
            SleepMilliseconds(timing.iCyclePauseMs);
        }
        ProcessRecurringLines().Save();
        TAppDB::disconnectSQLDatabase();
    } catch (const std::exception& e) {
        // An escaping exception ends the launch with a failure code, so the service manager sees it.
        return EndLaunch(ClassName(&typeid(e)) + ": " + e.what());
    } catch (...) {
        // So does anything else that is thrown; it has no message to show.
        return EndLaunch(ClassName(abi::__cxa_current_exception_type()));
    }
    return 0;
}
