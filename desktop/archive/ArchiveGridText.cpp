/*
 * Maps a schedule type number to its shown name, and falls back to "Date".
 */
#include "desktop/archive/ArchiveGridText.h"

#include "types/ScheduleTypeNames.h"

const char* ScheduleTypeToString(int iType) {
    const TScheduleTypeNames* names = ScheduleTypeNames(iType);
    return names ? names->sShown : "Date";
}
