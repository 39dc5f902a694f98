/*
 * Turns counts of bytes, kilobytes and seconds into short texts, dividing by 1024 at each unit
 * step.
 */
#include "util/Formatting.h"

namespace {

// A whole number of a unit with a decimal of leftover hundreds only above a threshold.
std::string WithLeftover(uint64_t whole, uint64_t leftover, uint64_t threshold, const char* unit) {
    // The leftover's hundreds give the decimal: 1740 kB is 1 MB and 716 kB, so "1.7 MB"; 1536 kB
    // gives 5, which is not above 5, so "1 MB".
    const uint64_t r = leftover / 100;
    if (r <= threshold)
        return std::to_string(whole) + " " + unit;
    return std::to_string(whole) + "." + std::to_string(r) + " " + unit;
}

} // namespace

std::string humanReadableFileSize(uint64_t iBytes) {
    return humanReadableKiloBytes(iBytes / 1024);
}

std::string humanReadableKiloBytes(uint64_t k) {
    if (k < 1024)
        return std::to_string(k) + " kB";
    const uint64_t m = k / 1024;
    if (m < 1024)
        return WithLeftover(m, k % 1024, 5, "MB");
    const uint64_t g = m / 1024;
    if (g < 1024)
        return WithLeftover(g, m % 1024, 1, "GB");
    return WithLeftover(g / 1024, g % 1024, 1, "TB");
}

std::string DurationSecondsToString(int iSeconds) {
    // 301 s shows as "5 min", 300 s as "300 s".
    if (iSeconds > 300)
        return std::to_string(iSeconds / 60) + " min";
    return std::to_string(iSeconds) + " s";
}
