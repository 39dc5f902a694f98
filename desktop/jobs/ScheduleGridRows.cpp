/*
 * Turns a job's attached schedules into grid text. Each attached id is looked up in the schedule
 * list and paired with the job's database row for that schedule. That row comes from one batch
 * read, with a single lookup as the fallback. The last run, its outcome and the next run are then
 * formatted in the user's short date-time form. Unreadable stored times are logged and leave their
 * cell at its default.
 */
#include "desktop/jobs/ScheduleGridRows.h"

#include "db/AppDBJobs.h"
#include "db/StatusCodes.h"
#include "desktop/widgets/ShownDateTime.h"
#include "log/LogWriter.h"
#include "schedules/NextRun.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <optional>

namespace {

// A stored date-time text; nothing (with a log line) when it cannot be read.
std::optional<TDateTime> StoredTime(const std::string& sText, const char* sColumn, int JobID,
                                    int ScheduleID) {
    std::optional<TDateTime> dt = ISOToDateTime(sText);
    if (!dt)
        WriteTextLogLine(std::string("Unreadable ") + sColumn + " \"" + sText + "\" of job " +
                         std::to_string(JobID) + ", schedule " + std::to_string(ScheduleID) + ".");
    return dt;
}

// The job's row for the schedule from the rows read at once; the single lookup (which logs the row as not
// found) when it is not among them.
TVMJobRecord RecordFor(const std::vector<TVMJobRecord>& records, int JobID, int ScheduleID) {
    for (const TVMJobRecord& record : records)
        if (record.ScheduleID == ScheduleID)
            return record;
    return TAppDB::VMJobRecordForJobSchedule(JobID, ScheduleID);
}

TScheduleGridRow RowFor(const TJobItem& job, const TScheduleItem& schedule, const TVMJobRecord& record,
                        TDateTime now, const TDateTimeForms& forms) {
    TScheduleGridRow row;
    row.sName = schedule.Description;
    // A record with a negative JobID gives only the name; the run cells keep "-", "not run" and
    // "-".
    if (record.JobID < 0)
        return row;
    if (!record.lastRun.empty())
        if (const auto last = StoredTime(record.lastRun, "lastRun", job.ID, schedule.ID))
            row.sLastRun = forms.ShortDateShortTime(*last);
    if (record.lastRunStatus == bsSuccess)
        row.sStatus = "OK";
    else if (record.lastRunStatus == bsFailed)
        row.sStatus = "Failed";
    std::optional<TDateTime> planned;
    // A queued time that has not run yet takes precedence; otherwise the next time is computed
    // from the schedule and now.
    if (!record.Scheduled.empty() && !record.ScheduledRan)
        planned = StoredTime(record.Scheduled, "Scheduled", job.ID, schedule.ID);
    else
        planned = ScheduleItemNextDateTime(schedule, "", now);
    // An unreadable time or the no-next-run value leaves "-".
    if (planned && !IsNoNextRun(*planned))
        row.sNextRun = forms.ShortDateShortTime(*planned);
    return row;
}

} // namespace

std::vector<TScheduleGridRow> ScheduleGridRows(const TJobItem& job, const TScheduleList& schedules,
                                               TDateTime now) {
    std::vector<TScheduleGridRow> rows;
    const TDateTimeForms forms;
    const std::vector<TVMJobRecord> records = TAppDB::VMJobRecordsForJob(job.ID);
    for (const TJobScheduledItem& attached : job.Scheduled) {
        const TScheduleItem schedule =
            TVMBackupSchedulesReader::findScheduleListItemByID(schedules, attached.sScheduleID);
        TScheduleGridRow row;
        // An id missing from the list, or found with an empty description, shows the id itself as
        // the name, with default cells.
        if (schedule.ScheduleID == attached.sScheduleID && !schedule.Description.empty())
            row = RowFor(job, schedule, RecordFor(records, job.ID, schedule.ID), now, forms);
        else
            row.sName = attached.sScheduleID;
        // Set for every row, since the grid's hidden column needs it to remove the schedule.
        row.sScheduleID = attached.sScheduleID;
        rows.push_back(row);
    }
    return rows;
}
