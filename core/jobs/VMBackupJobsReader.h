#pragma once

#include "ini/IniFile.h"
#include "jobs/JobItem.h"
#include "schedules/ScheduleTextForms.h"
#include "util/BooleanText.h"

#include <string>

// "jobs.ini" in the per-user folder: section "jobs" lists each machine's job identifier with its .vmx
// path, and one section per job holds IsSelected and the attached schedules. Only the desktop application
// writes it; attaching and detaching a schedule also adds, revives or retires the pair's Jobs row.
namespace TVMBackupJobsReader {

std::string JobsFilePath();

// Reads the file anew; FileExists False and an empty list without the file.
TVMBackupJobList ReadJobs();
// Adds the machine as a new job unless a job has this path (same case); a path with a line break is
// refused.
void addVMtoJobList(const std::string& sVmx);
// Removes the machine's job from the file; its Jobs rows and queued runs stay.
void removeVMfromJobList(const std::string& sVmx);
// Attaches the schedule to the machine's job, then adds or revives the pair's Jobs row.
void addScheduletoVM(const std::string& sVmx, const std::string& sScheduleID);
// Detaches the schedule from the machine's job, then marks the pair's Jobs row deleted.
void removeSchedulefromVM(const std::string& sVmx, const std::string& sScheduleID);
// Sets IsSelected of a job that the file lists.
void changeJobState(const std::string& sJobID, bool bSelected);

// N of "job" + N; -1 when the text does not have that form, -2 when N is not a number.
int ParseIDFromJobID(const std::string& sJobID);
// The words for True in the jobs file: those of the other files, and "on", which marks a job's schedules.
inline constexpr std::array<std::string_view, 3> cJobsFileTrueWords = {"true", "yes", "on"};

// Questions about a file already read.
// A key of section "jobs" equals the identifier, without regard to case or outer blanks.
bool JobIDExists(const TIniFile& ini, const std::string& sJobID);
// A line of section "jobs" has the trimmed path (same case).
bool jobVmxExists(const TIniFile& ini, const std::string& sVmx);
// The key of the last such line, "" when none.
std::string FindJobIdforVmx(const TIniFile& ini, const std::string& sVmx);
// The highest job number among the keys of section "jobs", 0 without one.
int findLastJobID(const TIniFile& ini);
TJobScheduledList ReadJobSchedules(const TIniFile& ini, const std::string& sJobID);
TJobItem GetJobItem(const TIniFile& ini, const std::string& sJobID, const std::string& sVmx);
// The jobs of section "jobs" in file order.
TJobList readJobData(const TIniFile& ini);

} // namespace TVMBackupJobsReader
