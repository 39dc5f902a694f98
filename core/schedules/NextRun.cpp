/*
 * Works out a schedule's next run after now by its type: a date job repeats from its first run or
 * its last planned one, a weekday or month-day set is searched day by day from today at the
 * schedule's time, and a yearly job looks at this year's date only. When there is none the result
 * is 1 January of cNoNextRunYear, which IsNoNextRun recognises by its year alone.
 */
#include "schedules/NextRun.h"

#include "log/LogWriter.h"

namespace {

// Midnight of date plus timeMs milliseconds into the day.
TDateTime AtTime(TDateTime date, int64_t timeMs) {
    return TDateTime{DateOf(date).ms + timeMs};
}

} // namespace

TDateTime NoNextRun() {
    return EncodeDate(cNoNextRunYear, 1, 1);
}

bool IsNoNextRun(TDateTime dt) {
    return DecodeDateTime(dt).year == cNoNextRunYear;
}

TDateTime ScheduleItemNextDateTime(const TScheduleItem& item, const std::string& sScheduled) {
    return ScheduleItemNextDateTime(item, sScheduled, Now());
}

TDateTime ScheduleItemNextDateTime(const TScheduleItem& item, const std::string& sScheduled, TDateTime now) {
    // The base starts at the schedule's date and time and becomes the planned time when that text
    // reads; only the date type uses it.
    TDateTime base = AtTime(item.dDate, item.Time);
    if (!sScheduled.empty()) {
        if (const auto planned = ISOToDateTime(sScheduled))
            base = *planned;
        else
            WriteTextLogLine("Unreadable planned time \"" + sScheduled + "\" of schedule " + item.ScheduleID +
                             " passed over.");
    }
    switch (item.eType) {
    case stDate:
        return NextDateTimeForDateJob(item, base, now);
    case stDayOfWeek:
        return FirstNextDayOfWeekForDaySet(item, now);
    case stDayOfMonth:
        return FirstNextDayOfMonthForDaySet(item, now);
    case stDayOfYear:
        return NextDateTimeForYearJob(item, now);
    default:
        return NoNextRun();
    }
}

TDateTime NextDateTimeForDateJob(const TScheduleItem& item, TDateTime base, TDateTime now) {
    const TDateTime first = AtTime(item.dDate, item.Time);
    // A first run still ahead wins over any planned time.
    if (first > now)
        return first;
    if (item.iRepeatAfter <= 0)
        return NoNextRun();
    if (item.bUnlimited) {
        TDateTime next = base;
        if (next < now) {
            // Jump over the whole periods at once, so an old base costs no long loop.
            const int64_t period = item.iRepeatAfter * cMsPerDay;
            // Rounds up to whole periods. Example: period 2 days, base 5 days behind now: (5 days
            // + 2 days - 1 ms) / 2 days = 3 periods, so next lands 1 day after now.
            next.ms += ((now.ms - next.ms + period - 1) / period) * period;
        }
        return next;
    }
    if (item.iRepeatTimes <= 0)
        return NoNextRun();
    TDateTime next = first;
    // Example: 3 repeats every 7 days, first run 10 days ago: 3 days ago, then 4 days ahead, where
    // the loop stops.
    for (int count = 0; count < item.iRepeatTimes && next < now; ++count)
        next = IncDay(next, item.iRepeatAfter);
    // When all repeats are used and none is after now, there is no next run.
    return next > now ? next : NoNextRun();
}

TDateTime FirstNextDayOfWeekForDaySet(const TScheduleItem& item, TDateTime now) {
    const TDateTime day0 = AtTime(now, item.Time);
    for (int i = 0; i <= 6; ++i) {
        const TDateTime candidate = IncDay(day0, i);
        // Today counts only when its time is still ahead; the Days bit is indexed by
        // DayOfTheWeek's value.
        if (item.Days.test(static_cast<size_t>(DayOfTheWeek(candidate))) && (i > 0 || candidate > now))
            return candidate;
    }
    return NoNextRun();
}

TDateTime FirstNextDayOfMonthForDaySet(const TScheduleItem& item, TDateTime now) {
    const TDateTime day0 = AtTime(now, item.Time);
    TDateTime next = NoNextRun();
    // 31 days from today, each day's number tested against Days.
    for (int i = 0; i <= 30; ++i) {
        const TDateTime candidate = IncDay(day0, i);
        if (item.Days.test(static_cast<size_t>(DecodeDateTime(candidate).day)) &&
            (i > 0 || candidate > now)) {
            next = candidate;
            break;
        }
    }
    // The last day of the month competes with the numbered days, so "the 15th and the last day" runs on
    // both.
    if (item.Days.test(cLastDayOfMonth)) {
        // Only the last day of today's month is looked at, and only if it is still ahead.
        const TDateTimeParts p = DecodeDateTime(day0);
        const TDateTime lastDay =
            AtTime(EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month)), item.Time);
        if (lastDay > now && lastDay < next)
            next = lastDay;
    }
    return next;
}

TDateTime NextDateTimeForYearJob(const TScheduleItem& item, TDateTime now) {
    const TDateTimeParts date = DecodeDateTime(item.dDate);
    const int year = DecodeDateTime(now).year;
    // A schedule on 29 February has no run in a year without that day.
    if (!IsValidDate(year, date.month, date.day))
        return NoNextRun();
    // A date already past this year gives no next run.
    const TDateTime candidate = AtTime(EncodeDate(year, date.month, date.day), item.Time);
    return candidate > now ? candidate : NoNextRun();
}
