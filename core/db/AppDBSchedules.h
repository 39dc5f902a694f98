#pragma once

#include "types/ScheduleTypes.h"

// The Schedules table: one row per schedule, numbered like its identifier, marked deleted rather than
// removed. The worker takes a queued backup's type, target and quota from it.
namespace TAppDB {

// Appends a row with ID, Description and Type; nothing (a log line) when the ID has a row already.
void AddSchedule(int ID, const std::string& sDescription, int eType);
// Writes every column of the schedule and clears Deleted.
void UpdateSchedule(int ID, const TScheduleItem& ScheduleItem);
void markScheduleDeleted(int ID);
// The row, deleted or not; ID -1 and a log line when there is none.
TScheduleRecord FindScheduleByID(int ID);
// The highest schedule number that has a row, 0 without rows; new numbers stay above it.
int HighestScheduleID();

} // namespace TAppDB
