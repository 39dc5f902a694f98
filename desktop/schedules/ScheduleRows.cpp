#include "desktop/schedules/ScheduleRows.h"

#include "desktop/targets/VolumeList.h"
#include "desktop/widgets/ShownDateTime.h"
#include "schedules/NextRun.h"
#include "types/ScheduleTypeNames.h"

namespace TScheduleRows {

std::string ScheduleTypeToString(TScheduleType eType) {
    // Only the types that a user's schedule can have: a schedule the user defines is never "On Demand".
    const TScheduleTypeNames* names = ScheduleTypeNames(eType);
    return names && *names->sIniText ? names->sShown : "";
}

std::string TargetCellText(const std::string& sTarget) {
    const std::string text = VolumeDisplayName(sTarget);
    return text.empty() ? "default" : text;
}

std::string NextRunText(const TScheduleItem& item, TDateTime now) {
    const TDateTime next = ScheduleItemNextDateTime(item, "", now);
    return IsNoNextRun(next) ? "-" : ShortDateShortTime(next);
}

std::array<std::string, 4> RowCells(const TScheduleItem& item, TDateTime now) {
    return {item.Description, ScheduleTypeToString(item.eType), NextRunText(item, now),
            TargetCellText(item.sTarget)};
}

} // namespace TScheduleRows
