#include "db/AppDBWorkQueue.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"

namespace {

// Rows dated on or before this moment are never due.
const TDateTime cEarliestDue = EncodeDate(1999, 9, 9);
// The time a row of job type 0 is given, so that it is never due.
const TDateTime cUndefinedJobTime = EncodeDate(1900, 1, 1);

// The columns in the order WQRecordToStruct reads them.
const char* const cWorkQueueSelect =
    "SELECT \"ID\", \"DateTime\", \"JobType\", \"VMID\", \"JobID\", \"ScheduleID\", "
    "\"ArchiveID\", \"TargetPath\" FROM \"WorkQueue\" ";

TWorkQueueRecord WQRecordToStruct(const TSqlStatement& q) {
    TWorkQueueRecord rec;
    rec.ID = static_cast<int>(q.Int(0));
    rec.ScheduledDateTime = q.Text(1);
    rec.JobType = static_cast<int>(q.Int(2));
    rec.VMID = static_cast<int>(q.Int(3));
    rec.JobID = static_cast<int>(q.Int(4));
    rec.ScheduleID = static_cast<int>(q.Int(5));
    rec.ArchiveID = static_cast<int>(q.Int(6));
    rec.sTargetPath = q.Text(7);
    return rec;
}

void InsertRow(const TWorkQueueRecord& rec) {
    TSqlStatement q(
        TAppDB::Connection(),
        "INSERT INTO \"WorkQueue\" (\"DateTime\", \"JobType\", \"VMID\", \"JobID\", \"ScheduleID\", "
        "\"ArchiveID\", \"TargetPath\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.Bind(1, rec.ScheduledDateTime).Bind(2, rec.JobType).Bind(3, rec.VMID).Bind(4, rec.JobID);
    q.Bind(5, rec.ScheduleID).Bind(6, rec.ArchiveID).Bind(7, rec.sTargetPath).Execute();
}

// What each job type that runs logs and stores besides its due time, type and machine.
struct TJobRule {
    int iJobType;
    // Follows "Scheduled Job <n>"; a restore adds its folder, trimmed.
    const char* sScheduled;
    // The job works on an archive and needs one: "cannot be <verb> as an archiveID is missing".
    const char* sArchiveVerb;
    bool bStoresJob;    // job and schedule numbers
    bool bStoresTarget; // the target volume or the restore folder, untrimmed
};

const TJobRule cJobRules[] = {
    {jtBackup, " for backup.", nullptr, true, true},
    {jtOnDemand, " for on Demand Backup.", nullptr, false, true},
    {jtRestore, " for restoring to ", "restored", false, true},
    {jtDelete, " for deletion.", "deleted", false, false},
    {jtRestoreRunning, " for restoring to ", "restored", false, true},
    {jtZip, " for zipping.", "zipped", false, false},
    {jtUnZip, " for unzipping.", "unzipped", false, false},
};

const TJobRule* RuleForJobType(int iJobType) {
    for (const TJobRule& rule : cJobRules)
        if (rule.iJobType == iJobType)
            return &rule;
    return nullptr;
}

} // namespace

namespace TAppDB {

void AddVMJobToQueue(const std::string& sVmx, int JobID, int ArchiveID, int ScheduleID,
                     const std::string& sTargetVolume, TJobType eJobType, TDateTime dtStart) {
    WriteTextLogLine("Adding Job " + std::to_string(JobID) + " to queue for Archive " +
                     std::to_string(ArchiveID) + " for " + sVmx);
    const int vmid = VMIDforVirtualMachineVmx(sVmx);
    if (vmid <= 0) {
        WriteTextLogLine("The VM \"" + sVmx + "\" is not found in our database, AddVMToQueue.");
        return;
    }
    const TJobRule* rule = RuleForJobType(static_cast<int>(eJobType));
    if (!rule)
        return;
    const bool bRestore = eJobType == jtRestore || eJobType == jtRestoreRunning;
    WriteTextLogLine("Scheduled Job " + std::to_string(JobID) + rule->sScheduled +
                     (bRestore ? Trim(sTargetVolume) : std::string()));
    if (rule->sArchiveVerb && ArchiveID == 0) {
        WriteTextLogLine("The VM \"" + sVmx + "\" cannot be " + rule->sArchiveVerb +
                         " as an archiveID is missing, AddVMToQueue.");
        return;
    }
    TWorkQueueRecord rec;
    rec.ScheduledDateTime = DateTimeToISO(dtStart);
    rec.JobType = rule->iJobType;
    rec.VMID = vmid;
    rec.JobID = rule->bStoresJob ? JobID : 0;
    rec.ScheduleID = rule->bStoresJob ? ScheduleID : 0;
    rec.ArchiveID = rule->sArchiveVerb ? ArchiveID : 0;
    rec.sTargetPath = rule->bStoresTarget ? sTargetVolume : std::string();
    InsertRow(rec);
}

int HasJobQueued(bool bBackupEnabled) {
    return HasJobQueuedAt(bBackupEnabled, Now());
}

int HasJobQueuedAt(bool bBackupEnabled, TDateTime dtNow) {
    int found = -1;
    std::vector<int> dropped;
    {
        TSqlStatement q(Connection(), "SELECT \"ID\", \"DateTime\", \"JobType\" FROM \"WorkQueue\" "
                                      "ORDER BY \"DateTime\", \"ID\"");
        while (q.Step()) {
            const int id = static_cast<int>(q.Int(0));
            const int type = static_cast<int>(q.Int(2));
            std::optional<TDateTime> due = type == jtUndefined ? cUndefinedJobTime : ISOToDateTime(q.Text(1));
            if (!due) {
                // A damaged row must not hold the queue up.
                WriteTextLogLine("Unable to read the due time \"" + q.Text(1) + "\" of queue entry " +
                                 std::to_string(id) + " in HasJobQueued, the entry is passed over.");
                continue;
            }
            if (*due <= cEarliestDue)
                continue;
            if (*due >= dtNow)
                break;
            if (type == jtBackup && !bBackupEnabled) {
                dropped.push_back(id);
                continue;
            }
            if (type >= jtBackup && type <= jtUnZip) {
                found = id;
                break;
            }
        }
    }
    ProcessDeleteJobList(dropped);
    return found;
}

TWorkQueueRecord WorkQueueRecordForID(int ID) {
    TSqlStatement q(Connection(), (std::string(cWorkQueueSelect) + "WHERE \"ID\" = ?1").c_str());
    q.Bind(1, ID);
    if (q.Step())
        return WQRecordToStruct(q);
    WriteTextLogLine("Unable to find ID for " + std::to_string(ID) + " in WorkQueueRecordForID");
    return {};
}

void DeleteWorkQueueRecordByID(int ID) {
    TSqlStatement q(Connection(), "DELETE FROM \"WorkQueue\" WHERE \"ID\" = ?1");
    q.Bind(1, ID).Execute();
    if (q.Changes() == 0)
        WriteTextLogLine("Unable to delete record as could not find ID for " + std::to_string(ID) +
                         " in DeleteWorkQueueRecordByID");
}

} // namespace TAppDB

void ProcessDeleteJobList(const std::vector<int>& IDs) {
    for (const int id : IDs)
        if (id > 0)
            TAppDB::DeleteWorkQueueRecordByID(id);
}
