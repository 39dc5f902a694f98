/*
 * Keeps date-times as a millisecond count from day 0 of the Unix epoch and converts them to and
 * from calendar parts, ISO text and times of day. Calendar dates go through day counts with
 * DaysFromCivil and CivilFromDays. Every split into day and time uses FloorDiv, so times before
 * the epoch still fall on the right day. The text readers check each character and range and
 * return nothing on any mismatch.
 */
#include "util/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last, so each 400-year era has 146097 days.
    // 719468 shifts the count from the algorithm's base so that the epoch day gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // Rounds toward minus infinity: -1 divided by a day's milliseconds gives -1, where / would
    // give 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool ReadDigits(const std::string& s, size_t pos, size_t count, int& out) {
    // Exactly count digits are read; a sign, a blank or a short string fails.
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
    // Parts are not checked here; an hour of 25 simply runs into the next day.
    const int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    return TDateTime{days * cMsPerDay + ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond};
}

TDateTime EncodeDate(int year, int month, int day) {
    return EncodeDateTime({year, month, day, 0, 0, 0, 0});
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
    TDateTimeParts p;
    const int64_t days = FloorDiv(dt.ms, cMsPerDay);
    // rest lies from 0 up to a day's milliseconds, since FloorDiv rounded the days down.
    int64_t rest = dt.ms - days * cMsPerDay;
    CivilFromDays(days, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    // Local wall-clock fields are encoded with no zone offset kept.
    localtime_r(&t, &local);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, ms});
}

int DayOfTheWeek(TDateTime dt) {
    // 1970-01-01 was a Thursday (4).
    const int64_t days = FloorDiv(dt.ms, cMsPerDay);
    // Adding 7 keeps a negative remainder positive. Example: day 0 gives (0+7+3)%7+1 = 4 and day
    // -1 gives 3, numbering from 1 = Monday to 7 = Sunday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

TDateTime DateOf(TDateTime dt) {
    return TDateTime{FloorDiv(dt.ms, cMsPerDay) * cMsPerDay};
}

int64_t TimeOf(TDateTime dt) {
    return dt.ms - DateOf(dt).ms;
}

TDateTime IncDay(TDateTime dt, int64_t days) {
    return TDateTime{dt.ms + days * cMsPerDay};
}

TDateTime IncMilliSeconds(TDateTime dt, int64_t ms) {
    return TDateTime{dt.ms + ms};
}

std::string DateTimeToISO(TDateTime dt) {
    const TDateTimeParts p = DecodeDateTime(dt);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, p.millisecond);
    return buf;
}

std::string DateTimeToISOZ(TDateTime dt) {
    return DateTimeToISO(dt) + "Z";
}

std::optional<TDateTime> ISOToDateTime(const std::string& s) {
    TDateTimeParts p;
    // The 4-digit year read checks the first characters, then the size check guards indexes up to
    // 18. The separator may be 'T' or a blank.
    if (!ReadDigits(s, 0, 4, p.year) || s.size() < 19 || s[4] != '-' || !ReadDigits(s, 5, 2, p.month) ||
        s[7] != '-' || !ReadDigits(s, 8, 2, p.day) || (s[10] != 'T' && s[10] != ' ') ||
        !ReadDigits(s, 11, 2, p.hour) || s[13] != ':' || !ReadDigits(s, 14, 2, p.minute) || s[16] != ':' ||
        !ReadDigits(s, 17, 2, p.second))
        return std::nullopt;
    size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        if (!ReadDigits(s, pos + 1, 3, p.millisecond))
            return std::nullopt;
        pos += 4;
    }
    // A final 'Z' is accepted but does not shift the time.
    if (pos < s.size() && s[pos] == 'Z')
        ++pos;
    // Seconds stop at 59, and anything left after the optional fraction and 'Z' rejects the text.
    if (pos != s.size() || !IsValidDate(p.year, p.month, p.day) || p.hour > 23 || p.minute > 59 ||
        p.second > 59)
        return std::nullopt;
    return EncodeDateTime(p);
}

std::string DateToISO(TDateTime dt) {
    return DateTimeToISO(dt).substr(0, 10);
}

std::optional<TDateTime> ISOToDate(const std::string& s) {
    int year = 0, month = 0, day = 0;
    if (s.size() != 10 || !ReadDigits(s, 0, 4, year) || s[4] != '-' || !ReadDigits(s, 5, 2, month) ||
        s[7] != '-' || !ReadDigits(s, 8, 2, day) || !IsValidDate(year, month, day))
        return std::nullopt;
    return EncodeDate(year, month, day);
}

std::string TimeOfDayToText(int64_t ms) {
    // The value is placed on day 0 and hh:mm:ss is cut out. Example: 3723000 gives "01:02:03";
    // values of a day or more wrap, keeping only the time of day.
    return DateTimeToISO(TDateTime{ms}).substr(11, 8);
}

std::optional<int64_t> TextToTimeOfDay(const std::string& s) {
    int hour = 0, minute = 0, second = 0;
    if (s.size() != 8 || !ReadDigits(s, 0, 2, hour) || s[2] != ':' || !ReadDigits(s, 3, 2, minute) ||
        s[5] != ':' || !ReadDigits(s, 6, 2, second) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Inverse of TimeOfDayToText: "01:02:03" gives 3723000.
    return ((hour * 60LL + minute) * 60 + second) * 1000;
}
