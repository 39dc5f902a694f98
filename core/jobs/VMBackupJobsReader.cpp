/*
 * Reads and changes the per-user jobs file through TIniFile. Section "jobs" maps each identifier
 * "jobN" to a machine's .vmx path, and each job's own section holds IsSelected and one "schedule"
 * line per attached schedule. Each change opens the file afresh, edits it in memory and ends with
 * SaveJobs. Attaching or detaching a schedule then updates the pair's Jobs row through
 * ChangeAttachedSchedule, but only after the file was written. ReadJobs builds the job list that
 * the scheduler consults: readJobData calls GetJobItem for each line of "jobs", and GetJobItem
 * calls ReadJobSchedules for each job section.
 */
#include "jobs/VMBackupJobsReader.h"

#include "db/AppDB.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/IniListSection.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <functional>

namespace {

const char* const cJobsSection = "jobs";
const char* const cJobWord = "job";
const char* const cIsSelectedKey = "IsSelected";

// One more than the highest number the counter, the file or the table has seen, so that a new job never
// takes over the Jobs rows of an old one, even when the counter lags behind.
int NextJobNumber(const TIniFile& ini) {
    // For example, a counter at 4, a file whose highest key is job7 and a table whose highest job
    // is 5 give job8.
    return std::max(
               {TAppDB::readLastJobID(), TVMBackupJobsReader::findLastJobID(ini), TAppDB::HighestJobID()}) +
           1;
}

// Every change ends by writing the whole file, also when nothing changed.
bool SaveJobs(const TIniFile& ini) {
    if (ini.Save())
        return true;
    // The callers that change the counter or a Jobs row do so only when this returns true.
    WriteTextLogLine("Unable to write " + ini.Path() + ", the jobs are not changed.");
    return false;
}

// Changes the schedule's line in the machine's job section, and once the file is written the pair's row
// when both identifiers have numbers. Without a job for the machine the file is only rewritten.
void ChangeAttachedSchedule(const std::string& sVmx, const std::string& sScheduleID,
                            const std::function<void(TIniFile&, const std::string&)>& fChangeFile,
                            const std::function<void(int, int)>& fChangeRow) {
    TIniFile ini(TVMBackupJobsReader::JobsFilePath());
    const std::string id = TVMBackupJobsReader::FindJobIdforVmx(ini, sVmx);
    // Without a job for the path, fChangeFile is not called.
    if (!id.empty())
        fChangeFile(ini, id);
    // The row is changed only after the file was written, so a failed save leaves both the file
    // and the row unchanged.
    if (!SaveJobs(ini) || id.empty())
        return;
    const int jobNumber = TVMBackupJobsReader::ParseIDFromJobID(id);
    const int scheduleNumber = TVMBackupSchedulesReader::ParseIDFromScheduleID(sScheduleID);
    // ParseIDFromJobID gives -1 or -2 for an identifier that does not parse; when either number is
    // negative, no row is touched.
    if (jobNumber >= 0 && scheduleNumber >= 0)
        fChangeRow(jobNumber, scheduleNumber);
}

} // namespace

namespace TVMBackupJobsReader {

std::string JobsFilePath() {
    return IncludeTrailingPathDelimiter(sUserAppSupportPath) + "jobs.ini";
}

TVMBackupJobList ReadJobs() {
    TVMBackupJobList result;
    const std::string path = JobsFilePath();
    // Without the file, the result keeps FileExists false and an empty list.
    if (!FileExists(path))
        return result;
    const TIniFile ini(path);
    result.FileExists = true;
    result.Config = path;
    result.Job = readJobData(ini);
    return result;
}

void addVMtoJobList(const std::string& sVmx) {
    // A line break in the path would split the value over two lines of the file, so such a path is
    // refused before the file is read.
    if (HasLineBreak(sVmx)) {
        WriteTextLogLine("A virtual machine path with a line break is refused, addVMtoJobList.");
        return;
    }
    TIniFile ini(JobsFilePath());
    // An existing job for this path keeps its identifier, and no new number is taken.
    if (jobVmxExists(ini, sVmx)) {
        SaveJobs(ini);
        return;
    }
    const int number = NextJobNumber(ini);
    const std::string id = cJobWord + std::to_string(number);
    ini.WriteString(cJobsSection, id, sVmx);
    ini.WriteString(id, cIsSelectedKey, BooleanToString(true));
    // The counter advances only once the new job is on disk, so after a failed write the next add
    // computes the same number again.
    if (SaveJobs(ini))
        TAppDB::setLastJobID(number);
}

void removeVMfromJobList(const std::string& sVmx) {
    TIniFile ini(JobsFilePath());
    const std::string id = FindJobIdforVmx(ini, sVmx);
    // Both the line in "jobs" and the job's own section are removed, so none of the job's
    // schedules remain in the file.
    if (!id.empty()) {
        ini.DeleteKey(cJobsSection, id);
        ini.EraseSection(id);
    }
    SaveJobs(ini);
}

void addScheduletoVM(const std::string& sVmx, const std::string& sScheduleID) {
    // The schedule's key is the identifier as passed, with the value "on", which
    // cJobsFileTrueWords reads back as true.
    ChangeAttachedSchedule(
        sVmx, sScheduleID,
        [&](TIniFile& ini, const std::string& sJobID) { ini.WriteString(sJobID, sScheduleID, "on"); },
        [&](int JobID, int ScheduleID) {
            // The Jobs row is added or revived with the VMID that the database holds for this
            // path.
            TAppDB::AddVMJob(JobID, ScheduleID, TAppDB::VMIDforVirtualMachineVmx(sVmx));
        });
}

void removeSchedulefromVM(const std::string& sVmx, const std::string& sScheduleID) {
    // Detaching deletes the schedule's line, and markVMJobDeleted is given the job and schedule
    // numbers directly.
    ChangeAttachedSchedule(
        sVmx, sScheduleID,
        [&](TIniFile& ini, const std::string& sJobID) { ini.DeleteKey(sJobID, sScheduleID); },
        TAppDB::markVMJobDeleted);
}

void changeJobState(const std::string& sJobID, bool bSelected) {
    TIniFile ini(JobsFilePath());
    // A job the file does not list is not added, and the file is still written.
    if (JobIDExists(ini, sJobID))
        ini.WriteString(Trim(sJobID), cIsSelectedKey, BooleanToString(bSelected));
    SaveJobs(ini);
}

int ParseIDFromJobID(const std::string& sJobID) {
    // For example, "job12" gives 12.
    return ParseNumberAfterPrefix(sJobID, cJobWord);
}

bool JobIDExists(const TIniFile& ini, const std::string& sJobID) {
    return ini.ValueExists(cJobsSection, Trim(sJobID));
}

bool jobVmxExists(const TIniFile& ini, const std::string& sVmx) {
    return !FindJobIdforVmx(ini, sVmx).empty();
}

std::string FindJobIdforVmx(const TIniFile& ini, const std::string& sVmx) {
    return FindKeyForValue(ini, cJobsSection, sVmx);
}

int findLastJobID(const TIniFile& ini) {
    return HighestKeyNumber(ini, cJobsSection, cJobWord);
}

TJobScheduledList ReadJobSchedules(const TIniFile& ini, const std::string& sJobID) {
    TJobScheduledList list;
    ini.ForEachEntry(sJobID, [&](std::string_view key, std::string_view value) {
        // Only keys beginning with "schedule" count as attached schedules, so IsSelected and any
        // other key are passed over. A value is on when it is one of cJobsFileTrueWords.
        if (key.starts_with("schedule"))
            list.push_back({std::string(key), StringToBoolean(std::string(value), cJobsFileTrueWords)});
    });
    return list;
}

TJobItem GetJobItem(const TIniFile& ini, const std::string& sJobID, const std::string& sVmx) {
    TJobItem job;
    job.fileName = sVmx;
    // Whether the .vmx file exists is checked now, once for each job read.
    job.FileExists = FileExists(sVmx);
    job.JobID = sJobID;
    job.ID = ParseIDFromJobID(sJobID);
    // A job listed in "jobs" without a section of its own keeps IsSelected false and has no
    // schedules.
    if (ini.SectionExists(sJobID)) {
        // A missing IsSelected line reads as false.
        job.IsSelected = StringToBoolean(ini.ReadString(sJobID, cIsSelectedKey, BooleanToString(false)),
                                         cJobsFileTrueWords);
        job.Scheduled = ReadJobSchedules(ini, sJobID);
    }
    return job;
}

TJobList readJobData(const TIniFile& ini) {
    TJobList list;
    ini.ForEachEntry(cJobsSection, [&](std::string_view key, std::string_view value) {
        // Only keys beginning with "job" are jobs, and each path is dequoted before it is kept.
        if (key.starts_with(cJobWord))
            list.push_back(GetJobItem(ini, std::string(key), DequotedValue(std::string(value))));
    });
    return list;
}

} // namespace TVMBackupJobsReader
