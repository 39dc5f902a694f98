/*
 * Builds the four text cells of one schedule's table row: its description, a word for its schedule
 * type, its next run in the locale's short date and time, and the shown name of its target volume.
 * Each cell comes from its own helper. The next run is worked out from the time passed in, so the
 * same item can give a different cell at a later time.
 */
#include "desktop/logic/ScheduleRows.h"

#include "desktop/logic/ShownDateTime.h"
#include "desktop/logic/VolumeList.h"
#include "schedules/NextRun.h"

namespace TScheduleRows {

std::string ScheduleTypeToString(TScheduleType eType) {
    switch (eType) {
    case stDate:
        return "Date";
    case stDayOfWeek:
        return "Week";
    case stDayOfMonth:
        return "Month";
    case stDayOfYear:
        return "Year";
    // Any type value not listed gives an empty cell rather than a word.
    default:
        return "";
    }
}

std::string TargetText(const std::string& sMountPoint) {
    return VolumeDisplayName(sMountPoint);
}

std::string TargetCellText(const std::string& sTarget) {
    const std::string text = TargetText(sTarget);
    // A target whose shown name is empty appears as "default", so the cell is never blank.
    return text.empty() ? "default" : text;
}

std::string NextRunText(const TScheduleItem& item, TDateTime now) {
    const TDateTime next = ScheduleItemNextDateTime(item, "", now);
    // A result that IsNoNextRun reports as no run is shown as "-" instead of a date.
    return IsNoNextRun(next) ? "-" : ShortDateShortTime(next);
}

std::array<std::string, 4> RowCells(const TScheduleItem& item, TDateTime now) {
    return {item.Description, ScheduleTypeToString(item.eType), NextRunText(item, now),
            TargetCellText(item.sTarget)};
}

} // namespace TScheduleRows
