#include "ProcessJobs.h"

// The job step is not built yet: a cycle takes no job from the queue.
void ProcessJobs(int /*iCycle*/) {}
