/*
 * Checks the date-time helpers: ISO text with milliseconds must round-trip exactly, a trailing Z
 * or a space separator is read but not written back, and out-of-range or partly formed text is
 * refused, as are loose forms given to the date-only and time-of-day parsers.
 */
#include "util/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTimeTest, TextRoundTripsExactly) {
    for (const char* text : {"2024-03-01T14:05:09.250", "1999-09-09T00:00:00.000", "2024-02-29T23:59:59.999",
                             "3000-01-01T00:00:00.000", "1900-03-01T12:00:00.001"}) {
        const auto dt = ISOToDateTime(text);
        ASSERT_TRUE(dt) << text;
        EXPECT_EQ(DateTimeToISO(*dt), text);
    }
    // The Z is dropped, and missing milliseconds come back as .000; in both cases the output has
    // the T and three fraction digits.
    EXPECT_EQ(DateTimeToISO(*ISOToDateTime("2024-03-01T14:05:09.250Z")), "2024-03-01T14:05:09.250");
    EXPECT_EQ(DateTimeToISO(*ISOToDateTime("2024-03-01 14:05:09")), "2024-03-01T14:05:09.000");
}

TEST(DateTimeTest, MalformedTextIsRefused) {
    for (const char* text :
         {"", "garbage", "2024-13-01T00:00:00.000", "2023-02-29T00:00:00.000", "2024-03-01T24:00:00.000",
          "2024-03-01T14:05:09.25", "2024-03-01T14:05:09.250+01"})
        EXPECT_FALSE(ISOToDateTime(text)) << text;
}

TEST(DateTimeTest, DayOfTheWeekAndCalendar) {
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 4)), 1);  // Monday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 10)), 7); // Sunday
    // The week runs from 1 for Monday to 7 for Sunday, so the last day of 1969, a Wednesday, gives
    // 3.
    EXPECT_EQ(DayOfTheWeek(EncodeDate(1969, 12, 31)), 3);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DateTimeToISO(IncDay(EncodeDate(2024, 2, 28), 1)), "2024-02-29T00:00:00.000");
}

TEST(DateTimeTest, DateAndTimeOfDayTexts) {
    const TDateTime dt = *ISOToDateTime("2024-02-29T07:08:09.999");
    EXPECT_EQ(DateToISO(dt), "2024-02-29");
    // TimeOf counts milliseconds since midnight: (7*60+8)*60+9 is 25689 seconds, times 1000 plus
    // 999 gives 25689999.
    EXPECT_EQ(TimeOf(dt), ((7 * 60 + 8) * 60 + 9) * 1000 + 999);
    EXPECT_EQ(TimeOfDayToText(TimeOf(dt)), "07:08:09");
    EXPECT_EQ(ISOToDate("2024-02-29"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(TextToTimeOfDay("23:31:00"), (23 * 60 + 31) * 60 * 1000);
    for (const char* text :
         {"", "2023-02-29", "2024-2-29", "29.02.2024", "2024-02-29T00:00:00.000", "2024-02-29 "})
        EXPECT_FALSE(ISOToDate(text)) << text;
    for (const char* text : {"", "24:00:00", "7:08:09", "07:60:00", "07:08", "07:08:09.000", "7pm"})
        EXPECT_FALSE(TextToTimeOfDay(text)) << text;
}

} // namespace
