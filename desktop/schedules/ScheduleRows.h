#pragma once

#include "types/ScheduleTypes.h"

#include <array>
#include <string>

// The texts of the schedule editor's grid and of its target chooser.
namespace TScheduleRows {

// "Date", "Week", "Month" or "Year"; "" for any other type.
std::string ScheduleTypeToString(TScheduleType eType);
// The text of the "Backup Target" column: the target's text, "default" when that leaves nothing.
std::string TargetCellText(const std::string& sTarget);
// The next run in the locale's short date and time; "-" when there is none.
std::string NextRunText(const TScheduleItem& item, TDateTime now);
// The four cells of a schedule's row: name, kind, next run and target.
std::array<std::string, 4> RowCells(const TScheduleItem& item, TDateTime now);

} // namespace TScheduleRows
