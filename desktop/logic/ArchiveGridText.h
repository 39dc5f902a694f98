#pragma once

#include <string>

// Cells of the archive window's grid.

// The kind of schedule that made an archive: "Date", "Week", "Month", "Year" or "On Demand"; "Date" for any
// other number.
const char* ScheduleTypeToString(int iType);
// The archive's volume without its first "/Volumes/" (in any letter case) and outer blanks; a removable
// disk mounted the Linux way ("/media/USER/NAME", "/run/media/USER/NAME", "/mnt/NAME") shows as NAME.
std::string ShownTargetVolume(const std::string& sVolume);
