#pragma once

#include "types/ScheduleTypes.h"

#include <optional>
#include <string>

// What the schedule editor's controls hold, in a schedule's terms, and the mapping between them and a
// schedule. The window copies its widgets into this record and back; nothing here knows a widget.

// The kinds in the order of the kind chooser.
enum TScheduleKindIndex : int { skNone = -1, skDate = 0, skDayOfWeek = 1, skDayOfMonth = 2, skDayOfYear = 3 };

struct TNumberRange {
    int iMin;
    int iMax;
    int Clamp(int v) const { return v < iMin ? iMin : (v > iMax ? iMax : v); }
};

// Days between the runs of a date schedule: 0 runs it once; at most ten years.
constexpr TNumberRange cRepeatAfterRange{0, 3650};
// Runs after the first of a limited date schedule: 0 runs it once.
constexpr TNumberRange cRepeatTimesRange{0, 9999};
// Copies kept of each machine: 0 keeps one, as 1 does.
constexpr TNumberRange cQuotaRange{0, 999};

struct TScheduleControls {
    std::string sName;
    int iKind = skDate;
    TDateTime dDate;     // the date of "Run at date"
    TDateTime dYearDate; // the day and month of "Day Of Year"
    int iRepeatAfter = 0;
    int iRepeatTimes = 0;
    bool bUnlimited = false;
    TScheduleDays weekDays;  // pressed week buttons: 1 = Monday to 7 = Sunday
    TScheduleDays monthDays; // pressed month buttons: 1 to 31, 32 = "Last"
    int64_t iTime = 0;       // milliseconds after midnight
    int iQuota = 0;
    // The mount point carried by the chosen target item ("" for the default target); none when no item
    // is chosen.
    std::optional<std::string> sTarget;
};

// The schedule the controls describe, saved under sScheduleID. With no target item chosen the schedule
// keeps sKeptTarget.
TScheduleItem entryUpdate(const TScheduleControls& controls, const std::string& sScheduleID,
                          const std::string& sKeptTarget);

// Puts a schedule into the controls. Both date controls take its date, so a schedule of any kind reads
// back its own date; the repeat numbers and the day buttons change only for the kinds that use them. A
// target that is not offered (bTargetOffered false) chooses no item. Numbers are brought into the ranges
// of their boxes.
void entryDisplay(const TScheduleItem& item, bool bTargetOffered, TScheduleControls& controls);
