#pragma once

#include "types/SharedTypes.h"
#include "util/DateTime.h"

// The scheduler: turns the schedules attached to the machines into work-queue rows ahead of time.
namespace TAppDB {

// Queues, for every machine that has a row, a job and an attached schedule with a next run, one scheduled
// backup due at its earliest next run unless that run is queued already, and records the planned time in
// the pair's Jobs row. Never removes queue rows.
void CalculateJobQueue();
// The same with now standing for the current time.
void CalculateJobQueue(TDateTime now);

// The queue row of this machine, job, schedule, job type and due time (to the millisecond), or -1 with a
// log line.
int FindVMJobinWorkQueue(int VMID, int JobID, int ScheduleID, TJobType eJobType, TDateTime dtStart);

} // namespace TAppDB
