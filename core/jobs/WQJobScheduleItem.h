#pragma once

#include "types/ScheduleTypes.h"

// The job and schedule that give a machine its earliest next run: JobID 0 and a schedule with ID -1 when
// none has one.
struct TWQJobScheduleItem {
    int JobID = 0;
    TScheduleItem ScheduleItem;
};
