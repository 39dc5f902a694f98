#include "desktop/archive/ArchiveGridText.h"

#include "types/SharedTypes.h"

const char* ScheduleTypeToString(int iType) {
    switch (iType) {
    case stDayOfWeek:
        return "Week";
    case stDayOfMonth:
        return "Month";
    case stDayOfYear:
        return "Year";
    case stOnDemand:
        return "On Demand";
    default:
        return "Date";
    }
}
