/*
 * Checks ScheduleItemNextDateTime on weekly, monthly, dated, yearly and on-demand items, and the
 * text form of day sets. Each test builds an item from ISO texts with Item, then Check asks for
 * the next run at several moments and compares its ISO text, or "none", with the expected one. A
 * planned time may be passed as text; only date schedules are expected to use it.
 */
#include "tests/support/TestSupport.h"

#include "schedules/NextRun.h"
#include "types/ScheduleDays.h"

#include <gtest/gtest.h>

namespace {

// Every text given must be readable, since the result of ISOToDateTime is dereferenced without a
// check.
TDateTime At(const char* text) {
    return *ISOToDateTime(text);
}

std::string Text(TDateTime dt) {
    return IsNoNextRun(dt) ? "none" : DateTimeToISO(dt);
}

// The date is read at midnight and the time on 1970-01-01, of which only the ms field is kept;
// each listed number sets that bit of Days, 7 standing for Sunday and 32 for a month's last day in
// the tests below.
TScheduleItem Item(TScheduleType type, const char* date, const char* time,
                   std::initializer_list<int> days = {}) {
    TScheduleItem item;
    item.eType = type;
    item.dDate = DateOf(At((std::string(date) + "T00:00:00.000").c_str()));
    const TDateTime t = At((std::string("1970-01-01T") + time + ".000").c_str());
    item.Time = t.ms;
    for (int d : days)
        item.Days.set(static_cast<size_t>(d));
    return item;
}

struct TCase {
    const char* now;
    const char* expected;
};

void Check(const TScheduleItem& item, std::initializer_list<TCase> cases, const std::string& scheduled = "") {
    for (const TCase& c : cases)
        EXPECT_EQ(Text(ScheduleItemNextDateTime(item, scheduled, At(c.now))), c.expected) << "now " << c.now;
}

class NextRunTest : public ::testing::Test {
protected:
    TCoreFixtureState state; // unreadable values are logged
};

// Once a run day's time has passed, or at exactly that time, no run is expected that day; from the
// next day on, the following week's run is given.
TEST_F(NextRunTest, Weekly) {
    // 2024-03-10 is a Sunday.
    Check(Item(stDayOfWeek, "2024-01-01", "23:31:00", {7}),
          {{"2024-03-10T22:00:00.000", "2024-03-10T23:31:00.000"},
           {"2024-03-10T23:40:00.000", "none"},
           {"2024-03-11T00:00:00.000", "2024-03-17T23:31:00.000"},
           {"2024-03-10T23:31:00.000", "none"}});
    // Monday 10:00 is past Monday's 09:00 run, so Wednesday the 13th comes next; with no days set
    // nothing runs.
    Check(Item(stDayOfWeek, "2024-01-01", "09:00:00", {1, 3}),
          {{"2024-03-11T10:00:00.000", "2024-03-13T09:00:00.000"}});
    Check(Item(stDayOfWeek, "2024-01-01", "09:00:00", {}), {{"2024-03-11T10:00:00.000", "none"}});
}

TEST_F(NextRunTest, Monthly) {
    // Day 32 gives 29 February in a leap year and 28 February otherwise.
    Check(Item(stDayOfMonth, "2024-01-01", "14:29:00", {32}),
          {{"2024-01-31T15:00:00.000", "none"},
           {"2024-02-01T00:00:00.000", "2024-02-29T14:29:00.000"},
           {"2023-02-01T00:00:00.000", "2023-02-28T14:29:00.000"},
           {"2024-12-31T14:00:00.000", "2024-12-31T14:29:00.000"}});
    // The last day competes with the numbered days.
    Check(Item(stDayOfMonth, "2024-01-01", "14:29:00", {15, 32}),
          {{"2024-03-20T10:00:00.000", "2024-03-31T14:29:00.000"},
           {"2024-03-31T15:00:00.000", "2024-04-15T14:29:00.000"},
           {"2024-03-10T10:00:00.000", "2024-03-15T14:29:00.000"}});
    // April has no 31st, so day 31 gives none there while May gives its 31st.
    Check(Item(stDayOfMonth, "2024-01-01", "08:00:00", {31}),
          {{"2024-04-02T00:00:00.000", "none"},
           {"2024-05-01T00:00:00.000", "2024-05-31T08:00:00.000"},
           {"2024-01-31T07:00:00.000", "2024-01-31T08:00:00.000"}});
}

TEST_F(NextRunTest, DateSchedules) {
    TScheduleItem limited = Item(stDate, "2024-01-01", "10:00:00");
    limited.iRepeatAfter = 7;
    limited.iRepeatTimes = 2;
    // Two repeats seven days apart put the last run at 15 January; from that moment on none
    // remains.
    Check(limited, {{"2023-12-31T00:00:00.000", "2024-01-01T10:00:00.000"},
                    {"2024-01-10T00:00:00.000", "2024-01-15T10:00:00.000"},
                    {"2024-01-15T10:00:00.000", "none"},
                    {"2024-01-16T00:00:00.000", "none"}});
    limited.iRepeatAfter = 0;
    Check(limited, {{"2024-01-02T00:00:00.000", "none"}});

    TScheduleItem unlimited = Item(stDate, "2024-02-26", "10:00:00");
    unlimited.iRepeatAfter = 7;
    unlimited.bUnlimited = true;
    // Counted from the planned 4 March in seven-day steps, 12 March leads to 18 March; a moment
    // equal to the run time still gives that run here.
    Check(unlimited, {{"2024-03-12T12:00:00.000", "2024-03-18T10:00:00.000"}}, "2024-03-04T10:00:00.000");
    Check(unlimited, {{"2024-03-18T10:00:00.000", "2024-03-18T10:00:00.000"}}, "2024-03-04T10:00:00.000");
    Check(unlimited, {{"2034-03-12T12:00:00.000", "2034-03-13T10:00:00.000"}});
    // An unreadable planned time falls back to the schedule's own first run.
    Check(unlimited, {{"2024-03-12T12:00:00.000", "2024-03-18T10:00:00.000"}}, "garbage");
}

TEST_F(NextRunTest, Yearly) {
    // 29 February exists only in leap years, so 2023 gives none.
    Check(Item(stDayOfYear, "2020-06-01", "22:31:00"),
          {{"2024-05-31T00:00:00.000", "2024-06-01T22:31:00.000"}, {"2024-06-02T00:00:00.000", "none"}});
    Check(Item(stDayOfYear, "2020-02-29", "12:00:00"),
          {{"2024-01-01T00:00:00.000", "2024-02-29T12:00:00.000"}, {"2023-01-01T00:00:00.000", "none"}});
}

TEST_F(NextRunTest, PlannedTimeCountsOnlyForDateSchedules) {
    // The planned time in 2030 is ignored for a weekly item, and an on-demand item never gets a
    // run time.
    Check(Item(stDayOfWeek, "2024-01-01", "09:00:00", {1}),
          {{"2024-03-11T08:00:00.000", "2024-03-11T09:00:00.000"}}, "2030-01-01T00:00:00.000");
    TScheduleItem other = Item(stOnDemand, "2024-01-01", "09:00:00");
    Check(other, {{"2024-03-11T08:00:00.000", "none"}});
}

TEST_F(NextRunTest, DaySetText) {
    TScheduleDays days;
    // Bits 0 and 39 are not written; StringToDays is expected to skip blanks, empty fields, words,
    // negative numbers and 40.
    days.set(32).set(1).set(7).set(0).set(39);
    EXPECT_EQ(DaysToString(days), "1,7,32");
    EXPECT_EQ(DaysToString(TScheduleDays()), "");
    const struct {
        const char* text;
        const char* written;
    } cases[] = {{"  1,7, 32 ", "1,7,32"}, {"40", ""},      {"", ""},
                 {"3,x,5", "3,5"},         {"3,,5", "3,5"}, {"-1,2", "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(DaysToString(StringToDays(c.text)), c.written) << c.text;
}

} // namespace
