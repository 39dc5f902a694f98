#pragma once

#include "types/ScheduleTypes.h"

#include <string>

// The text form of a day set: members 1 to 32 ascending, joined by ",".
std::string DaysToString(const TScheduleDays& days);
// Reads a day-set text; numbers outside 0 to 39 are dropped, a piece that is no number is logged and
// passed over.
TScheduleDays StringToDays(const std::string& sDays);
