#pragma once

#include "util/DateTime.h"

// What one launch carries from one cycle to the next.
struct TLaunchState {
    bool bVersionChecked = false; // the database's version was found the supported one
    bool bRecovered = false;      // the jobs an earlier launch left unfinished are recorded
    bool bQueueDue = false;       // a queue calculation is owed (cycles 0, 60, ...) and has not run yet
};

// One job step of a worker cycle: in the launch's first cycle the recovery of interrupted jobs, then the
// queue calculation, pickup and dispatch of one job. A database that stays locked past the busy time-out
// before a job is handed out is tried again at the next cycle, and so is one whose schema is refused (until
// it is put right, the queue waits); a statement that hits a bound on the user's database fails its job or
// its cycle, and the next cycle runs; now is the time the cycle takes for deciding what is due.
void ProcessJobs(int iCycle, TLaunchState& state, TDateTime now = Now());
