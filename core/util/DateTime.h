#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

// A naive local date-time in milliseconds since 1970-01-01 00:00:00.000 of the local calendar. No time
// zone is ever applied: stored texts are local time and must round-trip to the same text.
struct TDateTime {
    int64_t ms = 0;
    auto operator<=>(const TDateTime&) const = default;
};

struct TDateTimeParts {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

constexpr int64_t cMsPerDay = 86'400'000;

TDateTime Now();
TDateTime EncodeDateTime(const TDateTimeParts& p);
TDateTime EncodeDate(int year, int month, int day);
TDateTimeParts DecodeDateTime(TDateTime dt);
bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Monday to 7 = Sunday.
int DayOfTheWeek(TDateTime dt);
TDateTime DateOf(TDateTime dt);
// The time of day in milliseconds after midnight.
int64_t TimeOf(TDateTime dt);
TDateTime IncDay(TDateTime dt, int64_t days);
TDateTime IncMilliSeconds(TDateTime dt, int64_t ms);

// "2024-03-01T14:05:09.250".
std::string DateTimeToISO(TDateTime dt);
// The same text followed by "Z" (stored although the time is local).
std::string DateTimeToISOZ(TDateTime dt);
// Reads "yyyy-mm-ddThh:nn:ss[.zzz][Z]" (also with a blank for the T) without a time-zone shift; nothing
// when the text is not such a date-time.
std::optional<TDateTime> ISOToDateTime(const std::string& s);

// "2024-03-01".
std::string DateToISO(TDateTime dt);
// Reads exactly "yyyy-mm-dd"; nothing when the text is not such a date.
std::optional<TDateTime> ISOToDate(const std::string& s);
// "14:05:09" for a time of day in milliseconds after midnight (the milliseconds are not written).
std::string TimeOfDayToText(int64_t ms);
// Reads exactly "hh:nn:ss" into milliseconds after midnight; nothing when the text is not such a time.
std::optional<int64_t> TextToTimeOfDay(const std::string& s);
