#pragma once

#include <functional>

// The least CPU time, in seconds, that this thread spent on the work in iRounds rounds: costs compared in
// the same run this way hold whatever else the machine does.
double LeastCpuSecondsOf(int iRounds, const std::function<void()>& work);
