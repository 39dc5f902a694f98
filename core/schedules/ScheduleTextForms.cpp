/*
 * Converts between a schedule type and the text that schedules.ini stores for it, going through
 * the table of type names in both directions; it falls back to the date type, or to "Date", when
 * nothing matches.
 */
#include "schedules/ScheduleTextForms.h"

#include "types/ScheduleTypeNames.h"
#include "util/StringUtil.h"

namespace TVMBackupSchedulesReader {

TScheduleType StringToScheduleType(const std::string& sType) {
    const std::string t = Trim(sType);
    for (const TScheduleTypeNames& names : AllScheduleTypeNames())
        if (*names.sIniText && SameText(t, names.sIniText))
            return names.eType;
    return stDate;
}

std::string ScheduleTypeToString(TScheduleType eType) {
    const TScheduleTypeNames* names = ScheduleTypeNames(eType);
    return names && *names->sIniText ? names->sIniText : "Date";
}

} // namespace TVMBackupSchedulesReader
