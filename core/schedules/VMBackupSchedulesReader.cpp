/*
 * Keeps schedules.ini and the database's schedule rows in step. Each change loads the file anew,
 * edits it in memory and saves it, and touches the database only after the save succeeds, so a
 * failed write changes neither. New identifiers are numbered past the highest of the counter, the
 * file and the table. The lookup helpers work on a list already read and return an empty date
 * schedule when nothing matches.
 */
#include "schedules/VMBackupSchedulesReader.h"

#include "db/AppDB.h"
#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "schedules/DefaultSchedules.h"
#include "util/BooleanText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

// One more than the highest number the counter, the file or the table has seen, so that no number is
// given twice, even when the counter lags behind (a database replaced while the file remained).
int NextScheduleNumber(const TIniFile& ini) {
    // E.g. a counter of 4, schedule7 as the file's highest and 5 as the table's gives 8.
    return std::max({TAppDB::readLastScheduleID(), TVMBackupSchedulesReader::findLastScheduleID(ini),
                     TAppDB::HighestScheduleID()}) +
           1;
}

bool SaveSchedules(const TIniFile& ini) {
    // Every writer saves through here, so a failed save is logged and reported back, and the
    // caller then skips its database step.
    if (ini.Save())
        return true;
    WriteTextLogLine("Unable to write " + ini.Path() + ", the schedules are not changed.");
    return false;
}

// Removes the key and the section of a schedule and writes the file.
bool RemoveSchedule(TIniFile& ini, const std::string& sScheduleID) {
    // Both edits stay in memory until SaveSchedules writes the file: the key leaves the list and
    // the section with its timing goes too.
    ini.DeleteKey(TVMBackupSchedulesReader::cSchedulesSection, sScheduleID);
    ini.EraseSection(sScheduleID);
    return SaveSchedules(ini);
}

} // namespace

namespace TVMBackupSchedulesReader {

TVMBackupSchedulesList ReadSchedules() {
    TVMBackupSchedulesList result;
    const std::string path = SchedulesFilePath();
    if (!FileExists(path))
        CreateDefaultInitialSchedules();
    // The second check catches default creation that left no file; the result then keeps
    // FileExists false and an empty list.
    if (!FileExists(path))
        return result;
    const TIniFile ini(path);
    result.FileExists = true;
    result.Config = path;
    result.Schedule = readSchedulesData(ini);
    return result;
}

std::string addtoSchedulesList(const std::string& sDescription) {
    // The file holds one entry per line, so a line break would carry the description over into
    // further lines of the file.
    if (HasLineBreak(sDescription)) {
        WriteTextLogLine("A schedule description with a line break is refused, addtoSchedulesList.");
        return "";
    }
    TIniFile ini(SchedulesFilePath());
    const std::string existing = FindScheduleIdforDescription(ini, sDescription);
    // A description that is already listed returns its identifier and writes nothing, so adding it
    // twice gives one schedule.
    if (!existing.empty())
        return existing;
    const int number = NextScheduleNumber(ini);
    const std::string id = cScheduleWord + std::to_string(number);
    ini.WriteString(cSchedulesSection, id, sDescription);
    ini.WriteString(id, "Unlimited", BooleanToString(false));
    if (!SaveSchedules(ini))
        return "";
    // The counter and the row are set only after the file is saved; the row starts with
    // stUndefined as its type.
    TAppDB::setLastScheduleID(number);
    TAppDB::AddSchedule(number, sDescription, stUndefined);
    return id;
}

void updateSchedule(const std::string& sScheduleID, const TScheduleItem& ScheduleItem) {
    if (HasLineBreak(ScheduleItem.Description) || HasLineBreak(ScheduleItem.sTarget)) {
        WriteTextLogLine("A schedule description or target with a line break is refused, updateSchedule.");
        return;
    }
    TIniFile ini(SchedulesFilePath());
    if (!ScheduleIDExists(ini, sScheduleID))
        return;
    // ScheduleIDExists compares the trimmed identifier, so the trimmed form is the one written and
    // parsed.
    const std::string id = Trim(sScheduleID);
    ini.WriteString(cSchedulesSection, id, ScheduleItem.Description);
    ini.WriteString(id, "Type", ScheduleTypeToString(ScheduleItem.eType));
    ini.WriteString(id, "Days", DaysToString(ScheduleItem.Days));
    ini.WriteString(id, "Time", TimeOfDayToText(ScheduleItem.Time));
    ini.WriteString(id, "Date", DateToISO(ScheduleItem.dDate));
    ini.WriteString(id, "RepeatAfter", std::to_string(ScheduleItem.iRepeatAfter));
    ini.WriteString(id, "RepeatTimes", std::to_string(ScheduleItem.iRepeatTimes));
    ini.WriteString(id, "Quota", std::to_string(ScheduleItem.iQuota));
    ini.WriteString(id, "Unlimited", BooleanToString(ScheduleItem.bUnlimited));
    ini.WriteString(id, "Target", ScheduleItem.sTarget);
    if (SaveSchedules(ini))
        TAppDB::UpdateSchedule(ParseIDFromScheduleID(id), ScheduleItem);
}

void removefromSchedulesList(const std::string& sScheduleID) {
    const std::string id = Trim(sScheduleID);
    if (id.empty())
        return;
    TIniFile ini(SchedulesFilePath());
    // The row is marked deleted only when the schedule was listed and its removal was saved.
    if (ScheduleIDExists(ini, id) && RemoveSchedule(ini, id))
        TAppDB::markScheduleDeleted(ParseIDFromScheduleID(id));
}

TScheduleItem findScheduleListItemByID(const TScheduleList& ScheduleList, const std::string& sID) {
    if (sID.empty())
        return GetEmptyScheduleItem();
    return ScheduleItemForScheduleID(ScheduleList, sID);
}

TScheduleItem ScheduleItemForScheduleID(const TScheduleList& Schedules, const std::string& sSchedule) {
    // Searching from the back lets the last of duplicate identifiers win; the comparison is exact,
    // case included.
    const auto found = std::find_if(Schedules.rbegin(), Schedules.rend(),
                                    [&](const TScheduleItem& item) { return item.ScheduleID == sSchedule; });
    return found != Schedules.rend() ? *found : GetEmptyScheduleItem();
}

TScheduleItem GetEmptyScheduleItem() {
    return GetEmptyScheduleItem(Now());
}

TScheduleItem GetEmptyScheduleItem(TDateTime now) {
    TScheduleItem item;
    item.eType = stDate;
    item.dDate = DateOf(now);
    item.Time = TimeOf(now);
    // ID -1 marks an item that no file entry backs; every other field keeps TScheduleItem's
    // defaults.
    item.ID = -1;
    return item;
}

bool HasScheduleItemChanged(const TScheduleItem& OldSchedule, const TScheduleItem& updSchedule) {
    // Only the description is compared trimmed, so changing its outer blanks alone counts as no
    // change.
    return Trim(OldSchedule.Description) != Trim(updSchedule.Description) ||
           OldSchedule.eType != updSchedule.eType || OldSchedule.Days != updSchedule.Days ||
           OldSchedule.dDate != updSchedule.dDate || OldSchedule.iRepeatAfter != updSchedule.iRepeatAfter ||
           OldSchedule.iRepeatTimes != updSchedule.iRepeatTimes || OldSchedule.iQuota != updSchedule.iQuota ||
           OldSchedule.bUnlimited != updSchedule.bUnlimited || OldSchedule.sTarget != updSchedule.sTarget ||
           OldSchedule.Time != updSchedule.Time;
}

} // namespace TVMBackupSchedulesReader
