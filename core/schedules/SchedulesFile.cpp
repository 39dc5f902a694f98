/*
 * Reads schedules.ini through TIniFile: section "schedules" lists each identifier with its
 * description, and readSchedulesData builds one TScheduleItem per listed key from that key's own
 * section. The other functions answer questions about a file already loaded (its path, an
 * identifier's number, the highest number, whether a key exists, a description search) and write
 * nothing. Number and date keys go through ReadValue, which logs and falls back to a default when
 * the text does not convert.
 */
#include "schedules/SchedulesFile.h"

#include "ini/IniListSection.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "schedules/ScheduleTextForms.h"
#include "types/ScheduleDays.h"
#include "util/BooleanText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <functional>
#include <optional>

namespace {

bool IsScheduleKey(const std::string& sKey) {
    return StartsWith(sKey, TVMBackupSchedulesReader::cScheduleWord);
}

// Reads a key whose text must convert; an unreadable value is logged and the default used, so one bad
// value never hides the schedule.
template <typename T>
T ReadValue(const TIniFile& ini, const std::string& sID, const char* sKey, T defaultValue,
            const std::function<std::optional<T>(const std::string&)>& fConvert) {
    // A missing or empty key gives the default silently; only text that is present but does not
    // convert is logged, e.g. RepeatAfter "abc" logs and yields 0.
    const std::string text = ini.ReadString(sID, sKey, "");
    if (text.empty())
        return defaultValue;
    if (const std::optional<T> value = fConvert(text))
        return *value;
    WriteTextLogLine("Unreadable " + std::string(sKey) + " \"" + text + "\" of " + sID +
                     " in schedules.ini, the default is used.");
    return defaultValue;
}

std::optional<int> ToInteger(const std::string& s) {
    long long n = 0;
    // Values outside the 32-bit int range count as unreadable, so "3000000000" gives nullopt and
    // the caller's default rather than a cut-off number.
    if (!TryStrToInt64(s, n) || n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

namespace TVMBackupSchedulesReader {

std::string SchedulesFilePath() {
    return IncludeTrailingPathDelimiter(sUserAppSupportPath) + "schedules.ini";
}

int ParseIDFromScheduleID(const std::string& sScheduleID) {
    return ParseNumberAfterPrefix(sScheduleID, cScheduleWord);
}

int findLastScheduleID(const TIniFile& ini) {
    return HighestKeyNumber(ini, cSchedulesSection, cScheduleWord);
}

bool ScheduleIDExists(const TIniFile& ini, const std::string& sScheduleID) {
    return ini.ValueExists(cSchedulesSection, Trim(sScheduleID));
}

std::string FindScheduleIdforDescription(const TIniFile& ini, const std::string& sDescription) {
    return FindKeyForValue(ini, cSchedulesSection, sDescription);
}

TScheduleList readSchedulesData(const TIniFile& ini) {
    TScheduleList list;
    ini.ForEachEntry(cSchedulesSection, [&](std::string_view key, std::string_view value) {
        // Keys that do not start with the schedule word are skipped, so other entries of the
        // section never become schedules; the value is dequoted before it becomes the description.
        if (IsScheduleKey(std::string(key)))
            list.push_back(GetScheduleItem(ini, std::string(key), DequotedValue(std::string(value))));
    });
    return list;
}

TScheduleItem GetScheduleItem(const TIniFile& ini, const std::string& sScheduleID,
                              const std::string& sDescription) {
    TScheduleItem item;
    item.ScheduleID = sScheduleID;
    // The number is not checked here; an identifier of the wrong form keeps the negative result of
    // ParseIDFromScheduleID.
    item.ID = ParseIDFromScheduleID(sScheduleID);
    item.Description = sDescription;
    // Each key has its own fallback when absent: Type "Date", no days, time 0, date 2000-01-01,
    // counts 0, Unlimited false and an empty target.
    item.eType = StringToScheduleType(ini.ReadString(sScheduleID, "Type", "Date"));
    item.Days = StringToDays(ini.ReadString(sScheduleID, "Days", ""));
    item.Time = ReadValue<int64_t>(ini, sScheduleID, "Time", 0, TextToTimeOfDay);
    item.dDate = ReadValue<TDateTime>(ini, sScheduleID, "Date", EncodeDate(2000, 1, 1), ISOToDate);
    item.iRepeatAfter = ReadValue<int>(ini, sScheduleID, "RepeatAfter", 0, ToInteger);
    item.iRepeatTimes = ReadValue<int>(ini, sScheduleID, "RepeatTimes", 0, ToInteger);
    item.iQuota = ReadValue<int>(ini, sScheduleID, "Quota", 0, ToInteger);
    item.bUnlimited = StringToBoolean(ini.ReadString(sScheduleID, "Unlimited", "false"), cFileTrueWords);
    item.sTarget = ini.ReadString(sScheduleID, "Target", "");
    return item;
}

} // namespace TVMBackupSchedulesReader
