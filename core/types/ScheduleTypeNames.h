#pragma once

#include "types/SharedTypes.h"

#include <span>

// The names of a schedule type, one for each place that names it; "" where that place has none for it.
struct TScheduleTypeNames {
    TScheduleType eType;
    const char* sIniText; // how "schedules.ini" spells it: only the types a user's schedule can have
    const char* sShown;   // the short text the windows show
    const char* sFolder;  // the level of the archive tree that its archives lie in
};

// Every schedule type that has names, in the order of their numbers.
std::span<const TScheduleTypeNames> AllScheduleTypeNames();
// The names of the type with this number; nullptr for a number that is no such type (stUndefined too).
const TScheduleTypeNames* ScheduleTypeNames(int iType);
