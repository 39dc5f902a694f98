#include "schedules/ScheduleTextForms.h"

#include "util/StringUtil.h"

namespace {

struct TTypeName {
    TScheduleType eType;
    const char* sName;
};

const TTypeName cTypeNames[] = {
    {stDate, "Date"}, {stDayOfWeek, "DayOfWeek"}, {stDayOfMonth, "DayOfMonth"}, {stDayOfYear, "DayOfYear"}};

} // namespace

namespace TVMBackupSchedulesReader {

TScheduleType StringToScheduleType(const std::string& sType) {
    const std::string t = Trim(sType);
    for (const TTypeName& name : cTypeNames)
        if (SameText(t, name.sName))
            return name.eType;
    return stDate;
}

std::string ScheduleTypeToString(TScheduleType eType) {
    for (const TTypeName& name : cTypeNames)
        if (name.eType == eType)
            return name.sName;
    return "Date";
}

bool StringToBoolean(const std::string& s) {
    const std::string t = LowerCase(Trim(s));
    return t == "true" || t == "yes";
}

std::string BooleanToString(bool b) {
    return b ? "true" : "false";
}

} // namespace TVMBackupSchedulesReader
