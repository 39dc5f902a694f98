#pragma once

struct sqlite3;

// A bound on the time SQLite spends in one call on a connection (one step of a statement, one script): a
// trigger or view of the user's database can make a statement run for ever, and the program that acts for
// the user must go on. The time is taken on the monotonic clock from the call's start; a call that runs
// past the bound is interrupted and fails with SQLITE_INTERRUPT.
namespace TStepTimeBound {

// From now on every call on db that runs longer than iMaxStepMs is stopped.
void Install(sqlite3* db, int iMaxStepMs);
// The calling thread starts a call into SQLite: its time counts from here. Called before every step and
// script, whether the connection is bounded or not.
void StepStarts();
// The bound that stopped the calling thread's last call, 0 when none did.
int LastStopMs();

} // namespace TStepTimeBound
