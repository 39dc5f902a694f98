#pragma once

#include "types/SharedTypes.h"
#include "util/DateTime.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// The day set of a schedule: weekly schedules use 1 = Monday to 7 = Sunday, monthly schedules 1 to 31 and
// 32 for the last day of the month.
using TScheduleDays = std::bitset<40>;

constexpr int cLastDayOfMonth = 32;

// One schedule as "schedules.ini" holds it.
struct TScheduleItem {
    std::string ScheduleID;
    int ID = -1;
    std::string Description;
    TScheduleType eType = stDate;
    TDateTime dDate;      // the date part only
    int64_t Time = 0;     // milliseconds after midnight
    int iRepeatAfter = 0; // days between the runs of a date schedule
    int iRepeatTimes = 0; // repeats after the first run of a limited date schedule
    int iQuota = 0;       // copies to keep
    bool bUnlimited = false;
    TScheduleDays Days;
    std::string sTarget; // empty: the default target
};

using TScheduleList = std::vector<TScheduleItem>;

struct TVMBackupSchedulesList {
    bool FileExists = false;
    std::string Encoding;
    std::string Config;
    TScheduleList Schedule;
    void Clear() { *this = TVMBackupSchedulesList(); }
};

// One row of the Schedules table; ID -1 when no row was found.
struct TScheduleRecord {
    int ID = -1;
    std::string Description;
    TScheduleType ScheduleType = stUndefined;
    std::string Scheduled;
    int RepeatAfter = 0;
    int RepeatTimes = 0;
    int Quota = 0;
    bool Unlimited = false;
    TScheduleDays Days;
    std::string TargetVolume;
    bool Deleted = false;
};
