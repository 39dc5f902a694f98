/*
 * Times work by this thread's CPU clock and keeps the least of several rounds, so time spent
 * descheduled or on other threads does not count.
 */
#include "tests/support/CpuTime.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

double LeastCpuSecondsOf(int iRounds, const std::function<void()>& work) {
    double least = std::numeric_limits<double>::max();
    for (int i = 0; i < iRounds; ++i) {
        const double start = ThreadCpuSeconds();
        work();
        least = std::min(least, ThreadCpuSeconds() - start);
    }
    // With iRounds of zero or less, the result stays at the largest double.
    return least;
}
