#pragma once

#include "util/DateTime.h"

// One job step of a worker cycle: queue calculation, pickup and dispatch of one job. now is the time the
// cycle takes for deciding what is due.
void ProcessJobs(int iCycle, TDateTime now = Now());
