#pragma once

#include "db/StatusCodes.h"
#include "db/VMJobRecord.h"
#include "util/DateTime.h"

#include <vector>

// The Jobs table: one row per job and attached schedule, found by the pair of numbers and never removed.
// The desktop application creates and retires rows; the worker records planned times and run results.
namespace TAppDB {

// Appends the row, or revives a row marked deleted with its history; any other row is left alone (a log
// line).
void AddVMJob(int JobID, int ScheduleID, int VMID);
// The planned time of the run just queued; the run has not started yet.
void UpdateVMJobScheduledDate(int JobID, int ScheduleID, TDateTime dtScheduled);
void UpdateVMJobBackupStart(int JobID, int ScheduleID, TDateTime dtLastRun);
void UpdateVMJobRotation(int JobID, int ScheduleID, int rotation);
void UpdateVMJobBackupEnds(int JobID, int ScheduleID, TDateTime dtLastRunFinished, TBackupStatus eStatus);
// The row, deleted or not; ids -1 and a log line when there is none.
TVMJobRecord VMJobRecordForJobSchedule(int JobID, int ScheduleID);
// Every row of the job, deleted or not, by schedule number: one read for a window that shows them all.
std::vector<TVMJobRecord> VMJobRecordsForJob(int JobID);
void markVMJobDeleted(int JobID, int ScheduleID);
// The job number of the machine's row for the schedule (one not marked deleted first), -1 when none.
int JobIDForMachineSchedule(int VMID, int ScheduleID);
// The highest job number that has a row, 0 without rows; new numbers stay above it.
int HighestJobID();

} // namespace TAppDB
