#include "db/AppDBWorkQueue.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"

#include <limits>

namespace {

// Rows dated on or before this moment are never due.
const TDateTime cEarliestDue = EncodeDate(1999, 9, 9);

// The columns in the order the readers below take them. The scan for the due row reads all but the
// target path: a path past the bound on a value is met only when its row is taken, which removes it.
const std::string cScanColumns =
    "\"ID\", \"DateTime\", \"JobType\", \"VMID\", \"JobID\", \"ScheduleID\", \"ArchiveID\"";
const std::string cWorkQueueSelect = "SELECT " + cScanColumns + ", \"TargetPath\" FROM \"WorkQueue\" ";
// The numbers of a row besides its own identifier, by column index, each held in an int field.
const struct {
    int iColumn;
    const char* sName;
} cNumberColumns[] = {{2, "job type"}, {3, "machine"}, {4, "job"}, {5, "schedule"}, {6, "archive"}};

// Why a row's numbers cannot be read into its record (a value beyond the range of its field would wrap
// and name another machine or archive), or empty when they can.
std::string OutOfRange(const TSqlStatement& q) {
    if (q.Int(0) < 1)
        return "has the identifier " + std::to_string(q.Int(0)) + ", which is out of range";
    for (const auto& column : cNumberColumns) {
        const int64_t value = q.Int(column.iColumn);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return "holds the " + std::string(column.sName) + " number " + std::to_string(value) +
                   ", which is out of range";
    }
    return {};
}

// Why a row can never run, or empty when it may.
std::string NeverRuns(const TSqlStatement& q) {
    if (std::string problem = OutOfRange(q); !problem.empty())
        return problem;
    const int64_t type = q.Int(2);
    if (type < jtBackup || type > jtUnZip)
        return "has the job type " + std::to_string(type) + ", which never runs";
    return {};
}

TWorkQueueRecord WQRecordToStruct(const TSqlStatement& q) {
    TWorkQueueRecord rec;
    rec.ID = q.Int(0);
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

int64_t HasJobQueued(bool bBackupEnabled) {
    return HasJobQueuedAt(bBackupEnabled, Now());
}

int64_t HasJobQueuedAt(bool bBackupEnabled, TDateTime dtNow) {
    int64_t found = -1;
    std::vector<int64_t> dropped;
    // A row that can never run would otherwise stay in front of the others, or be logged in every cycle.
    std::vector<int64_t> neverRun;
    {
        TSqlStatement q(
            Connection(),
            ("SELECT " + cScanColumns + " FROM \"WorkQueue\" ORDER BY \"DateTime\", \"ID\"").c_str());
        while (q.Step()) {
            const int64_t id = q.Int(0);
            if (const std::string problem = NeverRuns(q); !problem.empty()) {
                WriteTextLogLine("Queue entry " + std::to_string(id) + " " + problem +
                                 ", the entry is removed.");
                neverRun.push_back(id);
                continue;
            }
            const std::optional<TDateTime> due = ISOToDateTime(q.Text(1));
            if (!due) {
                WriteTextLogLine("Unable to read the due time \"" + q.Text(1) + "\" of queue entry " +
                                 std::to_string(id) + " in HasJobQueued, the entry is removed.");
                neverRun.push_back(id);
                continue;
            }
            if (*due <= cEarliestDue)
                continue;
            if (*due >= dtNow)
                break;
            if (q.Int(2) == jtBackup && !bBackupEnabled) {
                dropped.push_back(id);
                continue;
            }
            found = id;
            break;
        }
    }
    for (const int64_t id : neverRun)
        DeleteWorkQueueRecordByID(id);
    ProcessDeleteJobList(dropped);
    return found;
}

void RemoveEntriesOfGoneMachines() {
    // One statement, each row costing a look-up of its machine by key.
    TSqlStatement q(Connection(), "DELETE FROM \"WorkQueue\" WHERE NOT EXISTS (SELECT 1 FROM "
                                  "\"VirtualMachines\" WHERE \"VMID\" = \"WorkQueue\".\"VMID\")");
    q.Execute();
    if (q.Changes() > 0)
        WriteTextLogLine("Queue entries removed because their machine does not exist: " +
                         std::to_string(q.Changes()) + ".");
}

TWorkQueueRecord WorkQueueRecordForID(int64_t ID) {
    TSqlStatement q(Connection(), (cWorkQueueSelect + "WHERE \"ID\" = ?1").c_str());
    q.Bind(1, ID);
    if (!q.Step()) {
        WriteTextLogLine("Unable to find ID for " + std::to_string(ID) + " in WorkQueueRecordForID");
        return {};
    }
    if (const std::string problem = OutOfRange(q); !problem.empty()) {
        WriteTextLogLine("Queue entry " + std::to_string(ID) + " " + problem + " in WorkQueueRecordForID");
        return {};
    }
    return WQRecordToStruct(q);
}

void DeleteWorkQueueRecordByID(int64_t ID) {
    TSqlStatement q(Connection(), "DELETE FROM \"WorkQueue\" WHERE \"ID\" = ?1");
    q.Bind(1, ID).Execute();
    if (q.Changes() == 0)
        WriteTextLogLine("Unable to delete record as could not find ID for " + std::to_string(ID) +
                         " in DeleteWorkQueueRecordByID");
}

} // namespace TAppDB

void ProcessDeleteJobList(const std::vector<int64_t>& IDs) {
    for (const int64_t id : IDs)
        if (id > 0)
            TAppDB::DeleteWorkQueueRecordByID(id);
}
