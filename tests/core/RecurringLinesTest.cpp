#include "log/RecurringLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A condition met every second for three hours is written when it begins, once an hour with the count, and
// when it ends; a condition told otherwise begins anew, and one that never held ends without a line.
TEST(RecurringLinesTest, WrittenWhenItBeginsHourlyAndWhenItEnds) {
    std::vector<std::string> written;
    TRecurringLines lines([&](const std::string& sLine) { written.push_back(sLine); });
    const auto start = TRecurringLines::TClock::time_point{} + 24h;
    lines.Ends("db", "not held");
    for (int second = 0; second <= 3 * 3600 + 10; ++second)
        lines.Holds("db", "refused", start + std::chrono::seconds(second));
    EXPECT_EQ(written,
              (std::vector<std::string>{"refused", "refused (recurred 3600 times since it was last written)",
                                        "refused (recurred 3600 times since it was last written)",
                                        "refused (recurred 3600 times since it was last written)"}));
    written.clear();
    lines.Holds("db", "busy", start + 4h);
    lines.Holds("db", "busy", start + 4h + 1s);
    lines.Holds("other", "damaged", start + 4h);
    lines.Ends("db", "serves again");
    lines.Ends("db", "serves again");
    EXPECT_EQ(written,
              (std::vector<std::string>{
                  "busy", "damaged", "serves again (before, it recurred 1 time since it was last written)"}));
}

} // namespace
