#pragma once

#include "util/DateTime.h"
#include "worker/run/InterruptedJobs.h"

#include <optional>
#include <string>

// What one launch carries from one cycle to the next.
struct TLaunchState {
    bool bVersionChecked = false; // the database's version was found the supported one
    // Jobs may be left without their outcome (an earlier launch was killed, or a job of this one ended
    // while the database took no writes): they are recorded before any other job is taken.
    bool bRecoveryOwed = true;
    bool bQueueDue = false; // a queue calculation is owed (cycles 0, 60, ...) and has not run yet
    // Why the end of this launch's last job could not be written, for its record; empty when it was.
    std::string sUnrecordedEnd;
    // The job this launch took last: a mark found later is its own when it is that job's.
    std::optional<TJobTaken> taken;
};

// One job step of a worker cycle: the record of a job that the current-job mark names (no other job is taken
// while one is marked), the recovery of unfinished archives when one is owed (in the launch's first cycle,
// and after a job that ended at the user's database), then the queue calculation, pickup and dispatch of
// one job. A connection that no longer serves the file at the database's path (opened read-only, or the
// file replaced) is opened anew. A database that stays locked past the busy time-out, or takes no writes
// (read-only, full), before a job is handed out is tried again at the next cycle, and so is one whose schema
// is refused (until it is put right, the queue waits); a statement that hits a bound on the user's database
// fails its job or its cycle, and the next cycle runs; now is the time the cycle takes for deciding what is
// due.
void ProcessJobs(int iCycle, TLaunchState& state, TDateTime now = Now());
