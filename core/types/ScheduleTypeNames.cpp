/*
 * Holds the names of each schedule type in one table, listed in type-number order and searched
 * linearly by number.
 */
#include "types/ScheduleTypeNames.h"

namespace {

// stUndefined has no row, so looking it up gives nullptr.
constexpr TScheduleTypeNames cNames[] = {
    {stDate, "Date", "Date", "Date"},
    {stDayOfWeek, "DayOfWeek", "Week", "Week"},
    {stDayOfMonth, "DayOfMonth", "Month", "Month"},
    {stDayOfYear, "DayOfYear", "Year", "Year"},
    {stOnDemand, "", "On Demand", "OnDemand"},
};

} // namespace

std::span<const TScheduleTypeNames> AllScheduleTypeNames() {
    return cNames;
}

const TScheduleTypeNames* ScheduleTypeNames(int iType) {
    for (const TScheduleTypeNames& names : cNames)
        if (names.eType == iType)
            return &names;
    return nullptr;
}
