#pragma once

#include "types/SharedTypes.h"

#include <string>

// How "schedules.ini" spells a schedule's type and its flags.
namespace TVMBackupSchedulesReader {

// "date", "dayofweek", "dayofmonth", "dayofyear" in any case, blanks ignored; anything else is a date
// schedule.
TScheduleType StringToScheduleType(const std::string& sType);
// "Date", "DayOfWeek", "DayOfMonth" or "DayOfYear"; the types that no schedule file holds are written as
// "Date".
std::string ScheduleTypeToString(TScheduleType eType);

} // namespace TVMBackupSchedulesReader
