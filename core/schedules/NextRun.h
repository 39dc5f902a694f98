#pragma once

#include "types/ScheduleTypes.h"

#include <string>

// When a schedule runs next. Every rule reads the clock once; tests pass their own "now".

// The year of the time that stands for no next run: NoNextRun is its first of January at midnight, and
// any time in that year is taken as none.
constexpr int cNoNextRunYear = 3000;
TDateTime NoNextRun();
bool IsNoNextRun(TDateTime dt);

// sScheduled: the planned time of the last run that has started (date-time text) or empty.
TDateTime ScheduleItemNextDateTime(const TScheduleItem& item, const std::string& sScheduled);
TDateTime ScheduleItemNextDateTime(const TScheduleItem& item, const std::string& sScheduled, TDateTime now);

TDateTime NextDateTimeForDateJob(const TScheduleItem& item, TDateTime base, TDateTime now);
TDateTime FirstNextDayOfWeekForDaySet(const TScheduleItem& item, TDateTime now);
TDateTime FirstNextDayOfMonthForDaySet(const TScheduleItem& item, TDateTime now);
TDateTime NextDateTimeForYearJob(const TScheduleItem& item, TDateTime now);
