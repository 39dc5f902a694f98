#pragma once

#include "jobs/JobItem.h"
#include "jobs/WQJobScheduleItem.h"
#include "types/ScheduleTypes.h"

#include <string>

// Which of a machine's schedules runs first. The job's IsSelected and the schedules' on/off values are not
// consulted: a machine whose check box is cleared keeps its scheduled backups.
namespace TVMBackupJobsReader {

// The job and schedule with the earliest next run over the jobs of exactly this path (same case); ties keep
// the one found first. JobID 0 and schedule ID -1 when no attached schedule that exists has a next run.
TWQJobScheduleItem NextJobScheduleItemForVM(const TJobList& Jobs, const TScheduleList& Schedules,
                                            const std::string& sVmx);
TWQJobScheduleItem NextJobScheduleItemForVM(const TJobList& Jobs, const TScheduleList& Schedules,
                                            const std::string& sVmx, TDateTime now);
// The machine's next scheduled run for display; NoNextRun when none.
TDateTime NextJobDateTimeForVmx(const std::string& sVmx);
TDateTime NextJobDateTimeForVmx(const std::string& sVmx, TDateTime now);

} // namespace TVMBackupJobsReader
