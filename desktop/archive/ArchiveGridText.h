#pragma once

#include <string>

// Cells of the archive window's grid.

// The kind of schedule that made an archive: "Date", "Week", "Month", "Year" or "On Demand"; "Date" for any
// other number.
const char* ScheduleTypeToString(int iType);
