/*
 * Builds the text of a new schedules file in memory: a [schedules] section naming each default
 * schedule, a blank line, then one section per schedule from the table below. Each schedule gets a
 * database row as its line is made; after the file is written it is read back and every row
 * updated from it, and the last schedule number is stored. Nothing happens when sProgName is set.
 */
#include "schedules/DefaultSchedules.h"

#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "schedules/ScheduleTextForms.h"
#include "schedules/SchedulesFile.h"
#include "util/AtomicFile.h"
#include "util/BooleanText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The lines of the new file, in order.
using TDefaultSchedule = std::vector<std::string>;

// One default schedule: its description, type, and the Days, Time and Quota values written
// unchanged into its section.
struct TDefaultScheduleSpec {
    const char* sDescription;
    TScheduleType eType;
    const char* sDays;
    const char* sTime;
    int iQuota;
};

// Order here sets the numbers: the first entry gets the lowest.
const TDefaultScheduleSpec cDefaultSchedules[] = {
    {"Weekly backup", stDayOfWeek, "7", "23:31:00", 4},
    {"End of the month", stDayOfMonth, "32", "14:29:00", 6},
    {"End of the Year", stDayOfYear, "", "22:31:00", 2},
};

void AddDefaultLine(TDefaultSchedule& lines, const std::string& sLine) {
    lines.push_back(sLine);
}

// The eleven lines of one default schedule's section, the last one empty.
TDefaultSchedule getDefaultSchedule(const std::string& sScheduleID, const TDefaultScheduleSpec& spec,
                                    const std::string& sToday) {
    using namespace TVMBackupSchedulesReader;
    TDefaultSchedule lines;
    // Section name first, then the keys in a fixed order, ending with an empty line before the
    // next section.
    AddDefaultLine(lines, "[" + sScheduleID + "]");
    AddDefaultLine(lines, "Unlimited=" + BooleanToString(true));
    AddDefaultLine(lines, "Type=" + ScheduleTypeToString(spec.eType));
    AddDefaultLine(lines, std::string("Days=") + spec.sDays);
    AddDefaultLine(lines, std::string("Time=") + spec.sTime);
    AddDefaultLine(lines, "Date=" + sToday);
    AddDefaultLine(lines, "RepeatAfter=0");
    AddDefaultLine(lines, "RepeatTimes=0");
    AddDefaultLine(lines, "Quota=" + std::to_string(spec.iQuota));
    AddDefaultLine(lines, "Target=");
    AddDefaultLine(lines, "");
    return lines;
}

} // namespace

namespace TVMBackupSchedulesReader {

void CreateDefaultInitialSchedules() {
    // Only a process with an empty sProgName goes on.
    if (!sProgName.empty())
        return;
    const std::string today = DateToISO(Now());
    // On a new database these are schedules 1 to 3; numbers already used by an earlier file stay retired.
    const int first = std::max(TAppDB::readLastScheduleID(), TAppDB::HighestScheduleID()) + 1;

    // The index lines are collected apart from the sections, since the index must come first in
    // the file but is complete only after the loop.
    TDefaultSchedule lines = {"[schedules]"};
    TDefaultSchedule sections;
    // Example: a stored last ID of 5 and a highest row ID of 3 give first = 6, so the sections are
    // schedule6, schedule7 and schedule8.
    int number = first;
    for (const TDefaultScheduleSpec& spec : cDefaultSchedules) {
        const std::string id = "schedule" + std::to_string(number);
        AddDefaultLine(lines, id + "=" + spec.sDescription);
        const TDefaultSchedule section = getDefaultSchedule(id, spec, today);
        sections.insert(sections.end(), section.begin(), section.end());
        TAppDB::AddSchedule(number, spec.sDescription, spec.eType);
        ++number;
    }
    // The blank line separates the index from the first section.
    AddDefaultLine(lines, "");
    lines.insert(lines.end(), sections.begin(), sections.end());

    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string path = SchedulesFilePath();
    if (!WriteFileAtomically(path, text))
        throw EInOutError("Unable to write the default schedules to " + path);
    // The rows say what the file says: the worker keeps copies by the row's quota, the editor shows the
    // file's.
    const TIniFile written(path);
    // Read back from the file just written, so each row holds what the file now says.
    for (const TScheduleItem& item : readSchedulesData(written))
        TAppDB::UpdateSchedule(item.ID, item);
    // The last schedule number is taken from the written file as well.
    TAppDB::setLastScheduleID(findLastScheduleID(written));
}

} // namespace TVMBackupSchedulesReader
