/*
 * Converts day sets to and from comma-separated numbers.
 */
#include "types/ScheduleDays.h"

#include "log/LogWriter.h"
#include "util/StringUtil.h"

std::string DaysToString(const TScheduleDays& days) {
    std::string out;
    // Only bits 1 to 32 are written; bit 0 and bits 33 to 39 can be set by StringToDays but never
    // appear here. Example: days 1, 3 and 32 give "1,3,32".
    for (int d = 1; d <= cLastDayOfMonth; ++d) {
        if (!days.test(static_cast<size_t>(d)))
            continue;
        if (!out.empty())
            out += ",";
        out += std::to_string(d);
    }
    return out;
}

TScheduleDays StringToDays(const std::string& sDays) {
    TScheduleDays days;
    std::string rest = Trim(LowerCase(sDays));
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string piece = Trim(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : Trim(rest.substr(comma + 1));
        long long n = 0;
        if (!TryStrToInt64(piece, n)) {
            WriteTextLogLine("Unreadable day \"" + piece + "\" in the day set \"" + sDays +
                             "\" passed over.");
            continue;
        }
        // Numbers 0 to 39 fit the bitset and are kept, and a repeated day sets the same bit again.
        // Other numbers are dropped without a log line.
        if (n >= 0 && n < static_cast<long long>(days.size()))
            days.set(static_cast<size_t>(n));
    }
    return days;
}
