#pragma once

#include "jobs/JobItem.h"
#include "types/ScheduleTypes.h"
#include "util/DateTime.h"

#include <string>
#include <vector>

// One row of the jobs window's schedule grid: a schedule attached to the selected machine with its next
// run, its last run and that run's outcome.
struct TScheduleGridRow {
    std::string sName;
    std::string sNextRun = "-";
    std::string sLastRun = "not run";
    std::string sStatus = "-";
    std::string sScheduleID;
};

// The rows of a job's attached schedules in the order of its section. A schedule that no longer exists
// shows its identifier; a run that is queued and has not started shows its planned time as the next run.
std::vector<TScheduleGridRow> ScheduleGridRows(const TJobItem& job, const TScheduleList& schedules,
                                               TDateTime now);
