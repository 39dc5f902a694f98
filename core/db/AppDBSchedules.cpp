/*
 * Reads and writes rows of the Schedules table, one statement each on the shared connection.
 * AddSchedule creates a row holding only ID, Description and Type. UpdateSchedule then fills the
 * other columns and clears Deleted, so a schedule must be added before it is updated. Each writer
 * checks Changes() and writes a text-log line, rather than failing, when no row was touched.
 */
#include "db/AppDBSchedules.h"

#include "db/AppDB.h"
#include "log/LogWriter.h"
#include "types/ScheduleDays.h"

namespace {

// Builds the shared opening of the log lines below, and sEnding starts with a space: ID 7 gives
// "The Schedule 7 is already...".
std::string ScheduleLine(int ID, const char* sEnding) {
    return "The Schedule " + std::to_string(ID) + sEnding;
}

} // namespace

namespace TAppDB {

void AddSchedule(int ID, const std::string& sDescription, int eType) {
    // OR IGNORE turns an existing ID into a no-op with zero changes, which the check below logs.
    TSqlStatement q(Connection(), "INSERT OR IGNORE INTO \"Schedules\" (\"ID\", \"Description\", \"Type\") "
                                  "VALUES (?1, ?2, ?3)");
    q.Bind(1, ID).Bind(2, sDescription).Bind(3, eType).Execute();
    if (q.Changes() == 0)
        WriteTextLogLine(ScheduleLine(ID, " is already in our database, in AddSchedule."));
}

void UpdateSchedule(int ID, const TScheduleItem& ScheduleItem) {
    TSqlStatement q(Connection(),
                    "UPDATE \"Schedules\" SET \"Description\" = ?2, \"Type\" = ?3, \"Date\" = ?4, "
                    "\"RepeatAfter\" = ?5, \"RepeatTimes\" = ?6, \"Quota\" = ?7, \"Unlimited\" = ?8, "
                    "\"Days\" = ?9, \"TargetVolume\" = ?10, \"Deleted\" = 'N' WHERE \"ID\" = ?1");
    // Keeps only the day of dDate and adds Time in the units of the ms field, so the time of day
    // inside dDate itself is dropped.
    const TDateTime scheduled{DateOf(ScheduleItem.dDate).ms + ScheduleItem.Time};
    q.Bind(1, ID).Bind(2, ScheduleItem.Description).Bind(3, static_cast<int>(ScheduleItem.eType));
    q.Bind(4, DateTimeToISO(scheduled)).Bind(5, ScheduleItem.iRepeatAfter).Bind(6, ScheduleItem.iRepeatTimes);
    q.Bind(7, ScheduleItem.iQuota).Bind(8, BooleanToString(ScheduleItem.bUnlimited));
    q.Bind(9, DaysToString(ScheduleItem.Days)).Bind(10, ScheduleItem.sTarget).Execute();
    if (q.Changes() == 0)
        WriteTextLogLine(ScheduleLine(ID, " is not found in our database, updating description."));
}

void markScheduleDeleted(int ID) {
    TSqlStatement q(Connection(), "UPDATE \"Schedules\" SET \"Deleted\" = 'Y' WHERE \"ID\" = ?1");
    q.Bind(1, ID).Execute();
    if (q.Changes() == 0)
        WriteTextLogLine(
            ScheduleLine(ID, " is not found in our database, could not mark the schedule as deleted."));
}

TScheduleRecord FindScheduleByID(int ID) {
    TSqlStatement q(Connection(), "SELECT \"ID\", \"Description\", \"Type\", \"Date\", \"RepeatAfter\", "
                                  "\"RepeatTimes\", \"Quota\", \"Unlimited\", \"Days\", \"TargetVolume\", "
                                  "\"Deleted\" FROM \"Schedules\" WHERE \"ID\" = ?1");
    q.Bind(1, ID);
    TScheduleRecord rec;
    // A missing ID returns the default-constructed record, whose ID the header gives as -1.
    if (!q.Step()) {
        WriteTextLogLine(ScheduleLine(ID, " is not found in our database, FindScheduleByID."));
        return rec;
    }
    rec.ID = static_cast<int>(q.Int(0));
    rec.Description = q.Text(1);
    rec.ScheduleType = static_cast<TScheduleType>(q.Int(2));
    rec.Scheduled = q.Text(3);
    rec.RepeatAfter = static_cast<int>(q.Int(4));
    rec.RepeatTimes = static_cast<int>(q.Int(5));
    rec.Quota = static_cast<int>(q.Int(6));
    rec.Unlimited = FlagIsSet(q.Text(7));
    rec.Days = StringToDays(q.Text(8));
    rec.TargetVolume = q.Text(9);
    rec.Deleted = FlagIsSet(q.Text(10));
    return rec;
}

int HighestScheduleID() {
    TSqlStatement q(Connection(), "SELECT MAX(\"ID\") FROM \"Schedules\"");
    // MAX over an empty table yields one NULL row, which the IsNull check maps to 0.
    return q.Step() && !q.IsNull(0) ? static_cast<int>(q.Int(0)) : 0;
}

} // namespace TAppDB
