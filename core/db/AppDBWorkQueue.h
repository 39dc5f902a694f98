#pragma once

#include "db/WorkQueueRecord.h"
#include "types/SharedTypes.h"
#include "util/DateTime.h"

#include <string>
#include <vector>

// The work queue: one WorkQueue row per job for the worker, due at a local date-time. The desktop
// application adds requests due at once, the queue calculation adds scheduled backups; only the worker
// takes rows away.
namespace TAppDB {

// Adds one row due at dtStart for the machine of sVmx; nothing (a log line) when the machine is unknown, a
// job on an archive has no archive, or the job type is not one that runs.
void AddVMJobToQueue(const std::string& sVmx, int JobID, int ArchiveID, int ScheduleID,
                     const std::string& sTargetVolume, TJobType eJobType, TDateTime dtStart);

// The row to run now, or -1. Rows are looked at in due order; the first one not yet due ends the search.
// Due scheduled backups are removed while scheduled backups are disabled. Rows that can never run (a job
// type other than 1 to 7, a due time that is not a date-time, a number too large for its field) are
// removed wherever the search meets them, with one log line each; rows with a value past the bound on the
// connection, which the search cannot read, all at once with one line. The row found is not removed.
int64_t HasJobQueued(bool bBackupEnabled);
// The same with dtNow standing for the current time.
int64_t HasJobQueuedAt(bool bBackupEnabled, TDateTime dtNow);
// Removes every row whose machine is gone, with one log line giving their number when there were any: such
// rows can never run, and thousands of them would otherwise take a cycle each.
void RemoveEntriesOfGoneMachines();
// The same for every row of a job on an archive (types 3 to 7) whose archive is gone.
void RemoveEntriesOfGoneArchives();

// The row; ID -1 and a log line when there is none or its numbers do not fit their fields.
TWorkQueueRecord WorkQueueRecordForID(int64_t ID);
// Removes the row; false (with a log line when it was not there) when it is not removed. A row that holds a
// value past the bound goes with every other such row (see HasJobQueued).
bool DeleteWorkQueueRecordByID(int64_t ID);

} // namespace TAppDB

// Removes the rows of every identifier above 0, in list order.
void ProcessDeleteJobList(const std::vector<int64_t>& IDs);
