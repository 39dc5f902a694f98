#pragma once

#include "schedules/NextRun.h"
#include "schedules/ScheduleTextForms.h"
#include "schedules/SchedulesFile.h"
#include "types/ScheduleDays.h"
#include "types/ScheduleTypes.h"

#include <string>

// "schedules.ini" in the per-user folder: section "schedules" lists each schedule's identifier with its
// description, and one section per schedule holds its timing. Only the desktop application writes it; every
// change that adds, saves or removes a schedule then makes the same change to its Schedules row.
namespace TVMBackupSchedulesReader {

using ::DaysToString;
using ::ScheduleItemNextDateTime;
using ::StringToDays;

// Reads the file anew; the desktop application first creates the default schedules when it is missing.
// FileExists False and an empty list without the file.
TVMBackupSchedulesList ReadSchedules();
// The identifier of the schedule with this description (compared trimmed), a new schedule when there is
// none; "" when the description is refused (a line break) or the file could not be written.
std::string addtoSchedulesList(const std::string& sDescription);
// Writes every key of a schedule that the file lists, then its row; nothing for an unknown identifier or
// a description or target with a line break.
void updateSchedule(const std::string& sScheduleID, const TScheduleItem& ScheduleItem);
// Removes the schedule from the file, then marks its row deleted.
void removefromSchedulesList(const std::string& sScheduleID);

// The last item whose ScheduleID equals sID exactly; the empty item when sID is empty or nothing matches.
TScheduleItem findScheduleListItemByID(const TScheduleList& ScheduleList, const std::string& sID);
// The same search, an empty sID included.
TScheduleItem ScheduleItemForScheduleID(const TScheduleList& Schedules, const std::string& sSchedule);
// A date schedule for now with no identifier (ID -1): what lookups return when nothing matches.
TScheduleItem GetEmptyScheduleItem();
TScheduleItem GetEmptyScheduleItem(TDateTime now);
// Whether a save would change anything the schedule does; identifiers are not compared.
bool HasScheduleItemChanged(const TScheduleItem& OldSchedule, const TScheduleItem& updSchedule);
} // namespace TVMBackupSchedulesReader
