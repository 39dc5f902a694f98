/*
 * Keeps the Jobs table, where the pair of job ID and schedule ID is what every update and lookup
 * matches on. A run moves its row through three updates: UpdateVMJobScheduledDate clears
 * ScheduledRan, UpdateVMJobBackupStart sets it and resets the finish time and status, and
 * UpdateVMJobBackupEnds records the outcome. Rows are not deleted here: markVMJobDeleted sets
 * Deleted to 'Y', and AddVMJob revives such a row. A missing row gives a log line rather than an
 * error.
 */
#include "db/AppDBJobs.h"

#include "db/AppDB.h"
#include "log/LogWriter.h"

namespace {

// The line reads, for example, "The Job 7;2 is not found in our database, ..." for job 7 and
// schedule 2.
void LogJob(int JobID, int ScheduleID, const char* sEnding) {
    WriteTextLogLine("The Job " + std::to_string(JobID) + ";" + std::to_string(ScheduleID) + sEnding);
}

// Runs an update of the pair's row whose values are bound from ?3 on by fBind; the "not found" line when
// there is no row.
template <typename TBinder>
void UpdateJobRow(int JobID, int ScheduleID, const char* sAssignments, const char* sEnding, TBinder fBind) {
    // The assignments must number their parameters from ?3 on, because ?1 and ?2 hold the key in
    // the WHERE clause.
    const std::string sql =
        std::string("UPDATE \"Jobs\" SET ") + sAssignments + " WHERE \"ID\" = ?1 AND \"ScheduleID\" = ?2";
    TSqlStatement q(TAppDB::Connection(), sql.c_str());
    q.Bind(1, JobID).Bind(2, ScheduleID);
    fBind(q);
    q.Execute();
    // Changes counts the rows the update matched; 0 means no row has this pair.
    if (q.Changes() == 0)
        LogJob(JobID, ScheduleID, sEnding);
}

// The trailing space lets a WHERE clause be appended. The column order fixes the indexes that
// ReadRecord reads.
constexpr const char* cRecordColumns =
    "SELECT \"ID\", \"ScheduleID\", \"VMID\", \"Rotation\", \"Scheduled\", "
    "\"ScheduledRan\", \"lastRun\", \"lastRunStatus\", \"lastRunFinished\", "
    "\"Deleted\" FROM \"Jobs\" ";

TVMJobRecord ReadRecord(const TSqlStatement& q) {
    TVMJobRecord rec;
    rec.JobID = static_cast<int>(q.Int(0));
    rec.ScheduleID = static_cast<int>(q.Int(1));
    rec.VMID = static_cast<int>(q.Int(2));
    rec.Rotation = static_cast<int>(q.Int(3));
    rec.Scheduled = q.Text(4);
    rec.ScheduledRan = TAppDB::FlagIsSet(q.Text(5));
    rec.lastRun = q.Text(6);
    rec.lastRunStatus = static_cast<int>(q.Int(7));
    rec.lastRunFinished = q.Text(8);
    rec.Deleted = TAppDB::FlagIsSet(q.Text(9));
    return rec;
}

} // namespace

namespace TAppDB {

void AddVMJob(int JobID, int ScheduleID, int VMID) {
    // When a unique constraint makes the insert be ignored, Changes stays 0 and the code goes on
    // to revive the existing row.
    TSqlStatement add(Connection(), "INSERT OR IGNORE INTO \"Jobs\" (\"ID\", \"ScheduleID\", \"VMID\") "
                                    "VALUES (?1, ?2, ?3)");
    add.Bind(1, JobID).Bind(2, ScheduleID).Bind(3, VMID).Execute();
    if (add.Changes() > 0)
        return;
    TSqlStatement revive(Connection(), "UPDATE \"Jobs\" SET \"Deleted\" = 'N' "
                                       "WHERE \"ID\" = ?1 AND \"ScheduleID\" = ?2 AND \"Deleted\" = 'Y'");
    revive.Bind(1, JobID).Bind(2, ScheduleID).Execute();
    // Nothing was revived, so the row exists and is not deleted; only this case is logged.
    if (revive.Changes() == 0)
        LogJob(JobID, ScheduleID, " is already in our database, AddVMJob.");
}

void UpdateVMJobScheduledDate(int JobID, int ScheduleID, TDateTime dtScheduled) {
    UpdateJobRow(JobID, ScheduleID, "\"Scheduled\" = ?3, \"ScheduledRan\" = 'N'",
                 " is not found in our database, UpdateVMJobScheduleStart.",
                 [&](TSqlStatement& q) { q.Bind(3, DateTimeToISO(dtScheduled)); });
}

void UpdateVMJobBackupStart(int JobID, int ScheduleID, TDateTime dtLastRun) {
    UpdateJobRow(JobID, ScheduleID,
                 "\"lastRun\" = ?3, \"ScheduledRan\" = 'Y', \"lastRunFinished\" = '', \"lastRunStatus\" = 0",
                 " is not found in our database, UpdateVMJobBackupStart.",
                 [&](TSqlStatement& q) { q.Bind(3, DateTimeToISO(dtLastRun)); });
}

void UpdateVMJobRotation(int JobID, int ScheduleID, int rotation) {
    UpdateJobRow(JobID, ScheduleID, "\"Rotation\" = ?3",
                 " is not found in our database, UpdateVMJobRotation.",
                 [&](TSqlStatement& q) { q.Bind(3, rotation); });
}

void UpdateVMJobBackupEnds(int JobID, int ScheduleID, TDateTime dtLastRunFinished, TBackupStatus eStatus) {
    UpdateJobRow(JobID, ScheduleID, "\"lastRunFinished\" = ?3, \"lastRunStatus\" = ?4",
                 " is not found in our database, UpdateVMJob.",
                 [&](TSqlStatement& q) { q.Bind(3, DateTimeToISO(dtLastRunFinished)).Bind(4, eStatus); });
}

TVMJobRecord VMJobRecordForJobSchedule(int JobID, int ScheduleID) {
    TSqlStatement q(Connection(),
                    (std::string(cRecordColumns) + "WHERE \"ID\" = ?1 AND \"ScheduleID\" = ?2").c_str());
    q.Bind(1, JobID).Bind(2, ScheduleID);
    if (!q.Step()) {
        LogJob(JobID, ScheduleID, " is not found in our database, VMJobRecordForJobSchedule.");
        // A missing pair gives a default-constructed record after the log line.
        return TVMJobRecord();
    }
    return ReadRecord(q);
}

std::vector<TVMJobRecord> VMJobRecordsForJob(int JobID) {
    TSqlStatement q(Connection(),
                    (std::string(cRecordColumns) + "WHERE \"ID\" = ?1 ORDER BY \"ScheduleID\"").c_str());
    q.Bind(1, JobID);
    std::vector<TVMJobRecord> records;
    while (q.Step())
        records.push_back(ReadRecord(q));
    return records;
}

int JobIDForMachineSchedule(int VMID, int ScheduleID) {
    TSqlStatement q(Connection(), "SELECT \"ID\" FROM \"Jobs\" WHERE \"VMID\" = ?1 AND \"ScheduleID\" = ?2 "
                                  "ORDER BY \"Deleted\" = 'N' DESC, \"ID\" DESC LIMIT 1");
    q.Bind(1, VMID).Bind(2, ScheduleID);
    return q.Step() ? static_cast<int>(q.Int(0)) : -1;
}

void markVMJobDeleted(int JobID, int ScheduleID) {
    // The assignment has no parameters, so the binder does nothing.
    UpdateJobRow(JobID, ScheduleID, "\"Deleted\" = 'Y'", " is not found in our database, markJobDeleted.",
                 [](TSqlStatement&) {});
}

int HighestJobID() {
    TSqlStatement q(Connection(), "SELECT MAX(\"ID\") FROM \"Jobs\"");
    // MAX over an empty table is NULL, which returns 0 here.
    return q.Step() && !q.IsNull(0) ? static_cast<int>(q.Int(0)) : 0;
}

} // namespace TAppDB
