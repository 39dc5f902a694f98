#pragma once

// One job step of a worker cycle: queue calculation, pickup and dispatch of one job.
void ProcessJobs(int iCycle);
