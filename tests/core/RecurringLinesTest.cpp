#include "log/RecurringLines.h"
#include "tests/support/TestSupport.h"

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

// A condition kept in a state file outlives the program: the next start neither writes it again within the
// hour nor forgets how often it recurred; a damaged state file reads as no condition.
TEST(RecurringLinesTest, AStateFileCarriesTheConditionsFromOneStartToTheNext) {
    const TTempDir temp;
    const std::string file = temp.Path() + "/conditions";
    std::vector<std::string> written;
    const auto writer = [&](const std::string& sLine) { written.push_back(sLine); };
    const auto start = TRecurringLines::TClock::time_point{} + 24h;
    {
        TRecurringLines first(writer);
        first.KeepIn(file);
        first.Holds("db", "refused\nwith a line break", start);
        first.Holds("db", "refused\nwith a line break", start + 1s);
        first.Save();
    }
    TRecurringLines next(writer);
    next.KeepIn(file);
    next.Holds("db", "refused\nwith a line break", start + 30min);
    next.Holds("db", "refused\nwith a line break", start + 61min);
    EXPECT_EQ(written,
              (std::vector<std::string>{"refused\nwith a line break",
                                        "refused\nwith a line break (recurred 3 times since it was last "
                                        "written)"}));
    // A length past the file, of the key or of the line, the last one past any memory.
    for (const std::string& damaged :
         {std::string("1 2 3"), std::string("5 0 99999999 1\nkey"), std::string("5 0 1 99999999\nkey"),
          std::string("5 0 1 999999999999999999\nkey"), std::string("5 0 -1 2\nkey"), std::string("x")}) {
        WriteFileText(file, damaged);
        written.clear();
        TRecurringLines again(writer);
        again.KeepIn(file);
        again.Holds("db", "refused", start);
        EXPECT_EQ(written, std::vector<std::string>{"refused"}) << damaged;
    }
}

// A time written ahead of the clock (the clock set back, or a state file carried from another machine) holds
// nothing back: the condition is written again the next time it holds, and then hourly from that time.
TEST(RecurringLinesTest, ATimeAheadOfTheClockHoldsNothingBack) {
    const TTempDir temp;
    const std::string file = temp.Path() + "/conditions";
    const auto start = TRecurringLines::TClock::time_point{} + 24h;
    {
        TRecurringLines carried([](const std::string&) {});
        carried.KeepIn(file);
        carried.Holds("carried", "damaged", start + 5h);
    }
    std::vector<std::string> written;
    TRecurringLines lines([&](const std::string& sLine) { written.push_back(sLine); });
    lines.KeepIn(file);
    lines.Holds("set back", "refused", start + 5h);
    for (const auto now : {start, start + 1s}) {
        lines.Holds("set back", "refused", now);
        lines.Holds("carried", "damaged", now);
    }
    EXPECT_EQ(written,
              (std::vector<std::string>{"refused", "refused (recurred 1 time since it was last written)",
                                        "damaged (recurred 1 time since it was last written)"}));
}

// Past the conditions one program holds, a new one is written each time it comes, never passed over.
TEST(RecurringLinesTest, ConditionsPastThoseHeldAreWrittenAsTheyCome) {
    std::vector<std::string> written;
    TRecurringLines lines([&](const std::string& sLine) { written.push_back(sLine); });
    const auto start = TRecurringLines::TClock::time_point{} + 24h;
    for (int i = 0; i < 200; ++i)
        lines.Holds("file " + std::to_string(i), "damaged " + std::to_string(i), start);
    lines.Holds("file 199", "damaged 199", start + 1s);
    ASSERT_EQ(written.size(), 201u);
    EXPECT_EQ(written.back(), "damaged 199");
}

} // namespace
