/*
 * Reads and writes columns of the single System row, with statements that TSystemRow's UpdateSql
 * and SelectSql build around a column list. Writers bind their values and execute one UPDATE.
 * Readers step once and fall back to defaults when no row comes back. The current-job mark is
 * written by updateCurrentJob and updateCurrentJobProgress. It is read whole by readCurrentJob, or
 * column by column by readCurrentJobWithinBounds, which tolerates oversized values.
 * CheckTakesWrites and TakesNoWrites decide whether a database error means writes are refused for
 * now.
 */
#include "db/AppDBSystem.h"

#include "db/AppDB.h"
#include "db/DbTransaction.h"
#include "db/SystemRow.h"

#include <limits>

namespace {

// An ID of -1 leaves the stored counter unchanged, while any other value, 0 included, overwrites
// it.
void SetCounter(const char* sAssignment, int ID) {
    if (ID == -1)
        return;
    TSqlStatement q(TAppDB::Connection(), TSystemRow::UpdateSql(sAssignment).c_str());
    q.Bind(1, ID).Execute();
}

// Gives 0 when the row is missing, just as ReadText below gives an empty string.
int ReadInteger(const char* sColumn) {
    TSqlStatement q(TAppDB::Connection(), TSystemRow::SelectSql(sColumn).c_str());
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

std::string ReadText(const char* sColumn) {
    TSqlStatement q(TAppDB::Connection(), TSystemRow::SelectSql(sColumn).c_str());
    return q.Step() ? q.Text(0) : std::string();
}

// A number beyond the range of an identifier would wrap and name another archive.
int MarkedArchiveID(int64_t id) {
    // A value such as 4294967297 lies outside int and yields -1 instead of being narrowed.
    return id >= std::numeric_limits<int>::min() && id <= std::numeric_limits<int>::max()
               ? static_cast<int>(id)
               : -1;
}

} // namespace

namespace TAppDB {

void SystemSetUserID(const std::string& UserID, const std::string& Group, const std::string& FullName) {
    // An empty user ID writes nothing, so the stored user, group and full name all stay as they
    // were.
    if (UserID.empty())
        return;
    TSqlStatement q(
        Connection(),
        TSystemRow::UpdateSql("\"DefaultUserID\" = ?1, \"DefaultGroup\" = ?2, \"FullName\" = ?3").c_str());
    q.Bind(1, UserID).Bind(2, Group).Bind(3, FullName).Execute();
}

std::string SystemGetUserID() {
    return ReadText("\"DefaultUserID\"");
}

void updateCurrentJob(bool bActive, int ArchiveID, const std::string& sVmx, TJobType eJobType) {
    TSqlStatement q(Connection(),
                    TSystemRow::UpdateSql("\"currentJobActive\" = ?1, \"currentJobArchiveID\" = ?2, "
                                          "\"currentJobVmx\" = ?3, \"currentJobType\" = ?4, "
                                          "\"currentJobStartTime\" = ?5")
                        .c_str());
    // The active flag is stored as BooleanToString text, and readers turn it back into a bool with
    // FlagIsSet.
    q.Bind(1, BooleanToString(bActive)).Bind(2, ArchiveID).Bind(3, sVmx).Bind(4, static_cast<int>(eJobType));
    q.Bind(5, bActive ? DateTimeToISOZ(Now()) : std::string()).Execute();
}

void updateCurrentJobProgress(int iProgress) {
    TSqlStatement q(Connection(), TSystemRow::UpdateSql("\"currentJobProgress\" = ?1").c_str());
    q.Bind(1, iProgress).Execute();
}

TJobStatus readCurrentJobWithinBounds(std::string& sPastBound) {
    TJobStatus status;
    // One statement a value: a value past the bound fails its own read alone.
    const auto read = [&sPastBound](const char* sColumn, const auto& take) {
        try {
            TSqlStatement q(Connection(), TSystemRow::SelectSql(sColumn).c_str());
            if (q.Step())
                take(q);
        } catch (const EDatabaseError& e) {
            // Any other database error still propagates and ends the whole read.
            if (!e.IsValuePastBound())
                throw;
            // The quoted column name is appended with comma separators; two failures give
            // "\"currentJobVmx\", \"currentJobType\"".
            sPastBound += (sPastBound.empty() ? "" : ", ") + std::string(sColumn);
        }
    };
    read("\"currentJobActive\"", [&](TSqlStatement& q) { status.JobActive = FlagIsSet(q.Text(0)); });
    read("\"currentJobArchiveID\"",
         [&](TSqlStatement& q) { status.JobArchiveID = MarkedArchiveID(q.Int(0)); });
    read("\"currentJobVmx\"", [&](TSqlStatement& q) { status.JobVmx = q.Text(0); });
    read("\"currentJobStartTime\"", [&](TSqlStatement& q) { status.JobStartTime = q.Text(0); });
    read("\"currentJobType\"", [&](TSqlStatement& q) { status.JobType = static_cast<TJobType>(q.Int(0)); });
    return status;
}

void CheckTakesWrites() {
    // A value of the row is changed, which needs the write lock and the journal as any write does (a row
    // written as it stands is not written at all), and the change is undone with the transaction. The new
    // value differs from the stored one whatever that is: 1 for 0, else 0 (arithmetic would leave an
    // infinity, or a text, as it was).
    const TDbTransaction probe(Connection(), TDbTransaction::tkWrite);
    TSqlStatement(Connection(), TSystemRow::UpdateSql("\"currentJobProgress\" = CASE WHEN "
                                                      "\"currentJobProgress\" IS 0 THEN 1 ELSE 0 END")
                                    .c_str())
        .Execute();
}

bool TakesNoWrites(const EDatabaseError& e) {
    // Busy and refused errors count at once. Only unwritable ones need the probe, and any other
    // error means writes are still taken.
    if (e.IsBusy() || e.IsRefused())
        return true;
    if (!e.IsUnwritable())
        return false;
    try {
        // If the probe succeeds, the database accepted a write, so the original error concerned
        // that one statement.
        CheckTakesWrites();
        return false;
    } catch (const EDatabaseError& probe) {
        // The probe's own error decides the answer, and an error of another kind from it counts as
        // writes not being refused.
        return probe.IsBusy() || probe.IsRefused() || probe.IsUnwritable();
    }
}

TJobStatus readCurrentJob() {
    TSqlStatement q(Connection(), TSystemRow::SelectSql(
                                      "\"currentJobActive\", \"currentJobArchiveID\", \"currentJobVmx\", "
                                      "\"currentJobStartTime\", \"currentJobType\", \"currentJobProgress\", "
                                      "\"currentJobCancelled\"")
                                      .c_str());
    TJobStatus status;
    // When there is no row, a default TJobStatus comes back.
    if (!q.Step())
        return status;
    status.JobActive = FlagIsSet(q.Text(0));
    // MarkedArchiveID turns an out-of-range archive number into -1.
    status.JobArchiveID = MarkedArchiveID(q.Int(1));
    status.JobVmx = q.Text(2);
    status.JobStartTime = q.Text(3);
    status.JobType = static_cast<TJobType>(q.Int(4));
    status.JobProgress = static_cast<int>(q.Int(5));
    status.JobCancelled = FlagIsSet(q.Text(6));
    return status;
}

void updateLastBackupStatus(bool bJobOK, TDateTime dJobTime, const std::string& sJobName) {
    TSqlStatement q(
        Connection(),
        TSystemRow::UpdateSql("\"lastJobOK\" = ?1, \"lastJobTime\" = ?2, \"lastJobName\" = ?3").c_str());
    // The job time is stored as ISO text with Z, in the same form as the current-job start.
    q.Bind(1, BooleanToString(bJobOK)).Bind(2, DateTimeToISOZ(dJobTime)).Bind(3, sJobName).Execute();
}

TLastJob readLastBackupStatus() {
    TSqlStatement q(Connection(),
                    TSystemRow::SelectSql("\"lastJobOK\", \"lastJobTime\", \"lastJobName\"").c_str());
    TLastJob last;
    if (!q.Step())
        return last;
    last.JobOK = FlagIsSet(q.Text(0));
    last.JobTime = q.Text(1);
    last.JobName = q.Text(2);
    return last;
}

// Both counter setters go through SetCounter, so passing -1 skips the write.
void setLastScheduleID(int ID) {
    SetCounter("\"ScheduleLastID\" = ?1", ID);
}

void setLastJobID(int ID) {
    SetCounter("\"JobLastID\" = ?1", ID);
}

int readLastScheduleID() {
    return ReadInteger("\"ScheduleLastID\"");
}

int readLastJobID() {
    return ReadInteger("\"JobLastID\"");
}

void setDefaultTarget(const std::string& sTarget) {
    TSqlStatement q(Connection(), TSystemRow::UpdateSql("\"defaultTarget\" = ?1").c_str());
    q.Bind(1, sTarget).Execute();
}

std::string readDefaultTarget() {
    return ReadText("\"defaultTarget\"");
}

} // namespace TAppDB
