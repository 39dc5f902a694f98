#pragma once

#include <functional>

// CPU seconds, user and system together, that this thread has used.
double ThreadCpuSeconds();
// CPU seconds, user and system together, of this process's children that have ended and been waited
// for, with those of the children they waited for.
double EndedChildrenCpuSeconds();
// The least CPU seconds, as the clock counts them, that the work took in a number of rounds: the one
// least disturbed by whatever else the machine was doing.
double LeastCpuSeconds(int rounds, const std::function<double()>& clock, const std::function<void()>& work);
