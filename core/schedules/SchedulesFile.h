#pragma once

#include "ini/IniFile.h"
#include "types/ScheduleTypes.h"

#include <string>

// The form of "schedules.ini": where it lies, its identifiers and what a file already read says. The
// reader's changes and the default schedules both stand on it.
namespace TVMBackupSchedulesReader {

// The section that lists each schedule's identifier with its description, and the identifiers' word.
inline constexpr const char* cSchedulesSection = "schedules";
inline constexpr const char* cScheduleWord = "schedule";

std::string SchedulesFilePath();

// N of "schedule" + N; -1 when the text does not have that form, -2 when N is not a number.
int ParseIDFromScheduleID(const std::string& sScheduleID);

// Questions about a file already read.
// The highest schedule number among the keys of section "schedules", 0 without one.
int findLastScheduleID(const TIniFile& ini);
// A key of section "schedules" equals the identifier, without regard to case or outer blanks.
bool ScheduleIDExists(const TIniFile& ini, const std::string& sScheduleID);
// The key of the last line of section "schedules" whose description is the trimmed description, "" when
// none.
std::string FindScheduleIdforDescription(const TIniFile& ini, const std::string& sDescription);
// The schedules of section "schedules" in file order, each with the keys of its own section.
TScheduleList readSchedulesData(const TIniFile& ini);
TScheduleItem GetScheduleItem(const TIniFile& ini, const std::string& sScheduleID,
                              const std::string& sDescription);

} // namespace TVMBackupSchedulesReader
