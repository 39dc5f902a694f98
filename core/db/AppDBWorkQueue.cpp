#include "db/AppDBWorkQueue.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "db/RowRemovalPastBound.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"

#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// Rows dated on or before this moment are never due.
const TDateTime cEarliestDue = EncodeDate(1999, 9, 9);

// The columns in the order the readers below take them. The scan for the due row reads all but the
// target path: a path past the bound on a value is met when its row is taken or removed, and either removes
// it.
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

// A value as a line quotes it: long enough to recognise (a date-time has 23 characters), short enough that
// the line's end, which says what became of the entry, is never cut.
std::string Shortened(const std::string& sValue) {
    constexpr size_t cQuoted = 64;
    return sValue.size() <= cQuoted ? sValue : sValue.substr(0, cQuoted) + "...";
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

// What a search in due order found and what it met that must go; nothing is removed or logged while its
// statement runs, so a search that fails leaves no trace and can be made again.
struct TQueueScan {
    int64_t found = -1;
    // Due scheduled backups while scheduled backups are disabled.
    std::vector<int64_t> dropped;
    // Rows that can never run, each with its line.
    std::vector<std::pair<int64_t, std::string>> neverRun;
};

// The search sorts the rows' identifiers by due time, reading the table rather than walk the index on the
// due time: a step onto an index entry reads the entry's whole key for the row's identifier, whatever the
// bound on a value, so a planted due time of 100 MiB would cost that much; read from the table, it fails at
// the bound before it is read. The sort holds no more than the first characters of a due time (a date-time
// has 23), so that it never holds a row longer than the bound, whose values each are within it. Each row is
// then read by itself, each value within the bound. A queue holds a few rows, which sort at once.
TQueueScan ScanInDueOrder(bool bBackupEnabled, TDateTime dtNow) {
    TQueueScan scan;
    TSqlStatement walk(TAppDB::Connection(), "SELECT \"ID\" FROM \"WorkQueue\" NOT INDEXED ORDER BY "
                                             "substr(\"DateTime\", 1, 64), \"ID\"");
    while (walk.Step()) {
        TSqlStatement q(TAppDB::Connection(),
                        ("SELECT " + cScanColumns + " FROM \"WorkQueue\" WHERE \"ID\" = ?1").c_str(),
                        TSqlStatement::suReused);
        if (!q.Bind(1, walk.Int(0)).Step())
            continue;
        const int64_t id = q.Int(0);
        // A row that can never run would otherwise stay in front of the others, or be logged in every cycle.
        if (const std::string problem = NeverRuns(q); !problem.empty()) {
            scan.neverRun.emplace_back(id, "Queue entry " + std::to_string(id) + " " + problem +
                                               ", the entry is removed.");
            continue;
        }
        const std::optional<TDateTime> due = ISOToDateTime(q.Text(1));
        if (!due) {
            scan.neverRun.emplace_back(id, "Unable to read the due time \"" + Shortened(q.Text(1)) +
                                               "\" of queue entry " + std::to_string(id) +
                                               " in HasJobQueued, the entry is removed.");
            continue;
        }
        if (*due <= cEarliestDue)
            continue;
        if (*due >= dtNow)
            break;
        if (q.Int(2) == jtBackup && !bBackupEnabled) {
            scan.dropped.push_back(id);
            continue;
        }
        scan.found = id;
        break;
    }
    return scan;
}

// The rows with a value past the bound on the connection. The walk reads the table's row identifiers, not an
// index (see above); then each row is read on its own, and the read of such a row fails at the bound.
std::vector<int64_t> RowsPastBound() {
    std::vector<int64_t> ids;
    TSqlStatement walk(TAppDB::Connection(), "SELECT \"ID\" FROM \"WorkQueue\" NOT INDEXED");
    while (walk.Step()) {
        TSqlStatement read(TAppDB::Connection(), (cWorkQueueSelect + "WHERE \"ID\" = ?1").c_str());
        read.Bind(1, walk.Int(0));
        try {
            read.Step();
        } catch (const EDatabaseError& e) {
            if (!e.IsValuePastBound())
                throw;
            ids.push_back(walk.Int(0));
        }
    }
    return ids;
}

// Removes the rows with a value past the bound, all at once with one line: each would stop the search at
// it in every cycle, and the removal of one by itself fails at the same value. Their number.
size_t RemoveEntriesPastBound() {
    const std::vector<int64_t> ids = RowsPastBound();
    if (ids.empty())
        return 0;
    TAppDB::RemoveRowsPastBound("WorkQueue", ids);
    WriteTextLogLine("Queue entries removed because they hold a value longer than the database takes: " +
                     std::to_string(ids.size()) + ".");
    return ids.size();
}

bool QueueEntryExists(int64_t ID) {
    TSqlStatement q(TAppDB::Connection(), "SELECT 1 FROM \"WorkQueue\" WHERE \"ID\" = ?1");
    return q.Bind(1, ID).Step();
}

// Removes the rows that meet sCondition (its parameters numbered from 1) in one statement, with one line
// giving their number when there were any: rows that can never run would otherwise take a cycle each.
void RemoveEntriesWhere(const std::string& sCondition, std::initializer_list<int64_t> parameters,
                        const std::string& sWhy) {
    TSqlStatement q(TAppDB::Connection(), ("DELETE FROM \"WorkQueue\" WHERE " + sCondition).c_str());
    int index = 0;
    for (const int64_t parameter : parameters)
        q.Bind(++index, parameter);
    q.Execute();
    if (q.Changes() > 0)
        WriteTextLogLine("Queue entries removed because " + sWhy + ": " + std::to_string(q.Changes()) + ".");
}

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
    TQueueScan scan;
    try {
        scan = ScanInDueOrder(bBackupEnabled, dtNow);
    } catch (const EDatabaseError& e) {
        if (!e.IsValuePastBound())
            throw;
        RemoveEntriesPastBound();
        scan = ScanInDueOrder(bBackupEnabled, dtNow);
    }
    // Each line says the entry is removed, so it is written once the entry is gone.
    for (const auto& [id, line] : scan.neverRun)
        if (DeleteWorkQueueRecordByID(id))
            WriteTextLogLine(line);
    ProcessDeleteJobList(scan.dropped);
    return scan.found;
}

void RemoveEntriesOfGoneMachines() {
    RemoveEntriesWhere(
        "NOT EXISTS (SELECT 1 FROM \"VirtualMachines\" WHERE \"VMID\" = \"WorkQueue\".\"VMID\")", {},
        "their machine does not exist");
}

void RemoveEntriesOfGoneArchives() {
    RemoveEntriesWhere("\"JobType\" BETWEEN ?1 AND ?2 AND NOT EXISTS (SELECT 1 FROM \"BackupArchive\" WHERE "
                       "\"ID\" = \"WorkQueue\".\"ArchiveID\")",
                       {jtRestore, jtUnZip}, "their archive does not exist");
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

bool DeleteWorkQueueRecordByID(int64_t ID) {
    TSqlStatement q(Connection(), "DELETE FROM \"WorkQueue\" WHERE \"ID\" = ?1");
    try {
        q.Bind(1, ID).Execute();
    } catch (const EDatabaseError& e) {
        // An index over a value past the bound cannot lose the row's key; the removal that rebuilds the
        // indexes takes the row, and every other such row with it.
        if (!e.IsValuePastBound())
            throw;
        return RemoveEntriesPastBound() > 0 && !QueueEntryExists(ID);
    }
    if (q.Changes() > 0)
        return true;
    WriteTextLogLine("Unable to delete record as could not find ID for " + std::to_string(ID) +
                     " in DeleteWorkQueueRecordByID");
    return false;
}

} // namespace TAppDB

void ProcessDeleteJobList(const std::vector<int64_t>& IDs) {
    for (const int64_t id : IDs)
        if (id > 0)
            TAppDB::DeleteWorkQueueRecordByID(id);
}
