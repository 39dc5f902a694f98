/*
 * Translates between the editor's control record and a schedule item. TypeOfKind and KindOfType
 * map the kind chooser's index to a schedule type and back. entryUpdate builds a schedule that
 * takes only the fields its kind uses, and entryDisplay fills the controls from a schedule.
 */
#include "desktop/schedules/ScheduleControls.h"

#include "util/StringUtil.h"

namespace {

TScheduleType TypeOfKind(int iKind) {
    switch (iKind) {
    case skDate:
        return stDate;
    case skDayOfWeek:
        return stDayOfWeek;
    case skDayOfMonth:
        return stDayOfMonth;
    case skDayOfYear:
        return stDayOfYear;
    // Any index outside the chooser, such as skNone, gives stUndefined, which entryUpdate then
    // saves with no kind-specific fields.
    default:
        return stUndefined;
    }
}

int KindOfType(TScheduleType eType) {
    switch (eType) {
    case stDate:
        return skDate;
    case stDayOfWeek:
        return skDayOfWeek;
    case stDayOfMonth:
        return skDayOfMonth;
    case stDayOfYear:
        return skDayOfYear;
    default:
        return skNone;
    }
}

// Only the members that have a button.
TScheduleDays Members(const TScheduleDays& days, int iFirst, int iLast) {
    TScheduleDays kept;
    // Entries outside iFirst to iLast keep a fresh TScheduleDays' values, so stored days without a
    // button never reach the controls.
    for (int d = iFirst; d <= iLast; ++d)
        kept[d] = days[d];
    return kept;
}

} // namespace

TScheduleItem entryUpdate(const TScheduleControls& controls, const std::string& sScheduleID,
                          const std::string& sKeptTarget) {
    TScheduleItem item;
    item.ScheduleID = sScheduleID;
    item.ID = -1;
    item.Description = Trim(controls.sName);
    item.eType = TypeOfKind(controls.iKind);
    item.dDate = controls.dDate;
    item.Time = controls.iTime;
    item.iQuota = controls.iQuota;
    // The default item carries "", which counts as chosen; only an unset target falls back to
    // sKeptTarget.
    item.sTarget = controls.sTarget.value_or(sKeptTarget);
    switch (item.eType) {
    case stDate:
        item.iRepeatAfter = controls.iRepeatAfter;
        item.iRepeatTimes = controls.iRepeatTimes;
        item.bUnlimited = controls.bUnlimited;
        break;
    case stDayOfWeek:
        item.Days = controls.weekDays;
        break;
    case stDayOfMonth:
        item.Days = controls.monthDays;
        break;
    case stDayOfYear:
        // Day of Year replaces the date copied above with the year control's date.
        item.dDate = controls.dYearDate;
        break;
    default:
        break;
    }
    return item;
}

void entryDisplay(const TScheduleItem& item, bool bTargetOffered, TScheduleControls& controls) {
    controls.sName = item.Description;
    controls.iKind = KindOfType(item.eType);
    controls.dDate = item.dDate;
    controls.dYearDate = item.dDate;
    switch (item.eType) {
    case stDate:
        controls.iRepeatAfter = cRepeatAfterRange.Clamp(item.iRepeatAfter);
        controls.iRepeatTimes = cRepeatTimesRange.Clamp(item.iRepeatTimes);
        controls.bUnlimited = item.bUnlimited;
        break;
    case stDayOfWeek:
        controls.weekDays = Members(item.Days, 1, 7);
        break;
    case stDayOfMonth:
        controls.monthDays = Members(item.Days, 1, cLastDayOfMonth);
        break;
    default:
        break;
    }
    controls.iTime = item.Time;
    // Clamping means a stored quota of 1500 comes back as 999.
    controls.iQuota = cQuotaRange.Clamp(item.iQuota);
    controls.sTarget = bTargetOffered ? std::optional<std::string>(item.sTarget) : std::nullopt;
}
