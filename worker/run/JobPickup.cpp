#include "worker/run/JobPickup.h"

#include "archive/ArchivePaths.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "db/DbTransaction.h"
#include "db/SqlStatement.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "settingsfiles/ZRSettings.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/run/StoredUserCheck.h"
#include "worker/run/WorkerCommandLine.h"
#include "worker/run/WorkerStartup.h"

#include <optional>

namespace {

// Fills the job from a due queue row by its type.
TjobWorker JobFromRow(const TWorkQueueRecord& row, const std::string& sVmx) {
    TjobWorker job = CreateEmptyJob();
    job.sVmx = sVmx;
    job.JobType = static_cast<TJobType>(row.JobType);
    switch (row.JobType) {
    case jtBackup: {
        job.JobID = row.JobID;
        job.ScheduleID = row.ScheduleID;
        const TScheduleRecord schedule = TAppDB::FindScheduleByID(row.ScheduleID);
        if (schedule.ID >= 0) {
            job.ScheduleType = schedule.ScheduleType;
            job.sTargetVolumeName = schedule.TargetVolume;
            job.Quota = schedule.Quota;
        }
        break;
    }
    case jtOnDemand:
        job.ScheduleType = stOnDemand;
        job.dtStart = Now();
        break;
    case jtRestore:
    case jtRestoreRunning:
        job.dtStart = Now();
        job.ArchiveID = row.ArchiveID;
        job.sTarget = row.sTargetPath;
        break;
    default:
        job.dtStart = Now();
        job.ArchiveID = row.ArchiveID;
        break;
    }
    return job;
}

// Says so only once the entry is gone: a removal that fails ends the cycle with its own reason.
void RemoveEntry(int64_t id, const std::string& sWhy) {
    if (TAppDB::DeleteWorkQueueRecordByID(id))
        WriteSysLogLine(sProgName + " Error: " + sWhy + ", the entry is removed.");
}

// A path longer than the system takes cannot name the machine or a folder: the row is damaged.
std::optional<std::string> OverlongPath(const TWorkQueueRecord& row, const std::string& sVmx) {
    if (!FitsPlatformPathLimits(sVmx))
        return "the machine " + std::to_string(row.VMID) + " of queue entry " + std::to_string(row.ID) +
               " has a path longer than the system allows";
    if (!FitsPlatformPathLimits(row.sTargetPath))
        return "queue entry " + std::to_string(row.ID) + " names a folder longer than the system allows";
    return std::nullopt;
}

// The row goes and its job becomes the current one together: a job whose end cannot be written is still
// found by its mark, and a row that cannot be taken stays for a later cycle. A mark that stands is never
// overwritten: its job has no outcome yet, and the row waits until it has (false). What the job's start
// relies on is read in the same transaction, so that no lock met after the take can drop the job.
bool TakeRow(int64_t id, const TjobWorker& job, std::optional<std::string>& refusal) {
    TDbTransaction taken(TAppDB::Connection(), TDbTransaction::tkWrite);
    if (TAppDB::readCurrentJob().JobActive)
        return false;
    TAppDB::DeleteWorkQueueRecordByID(id);
    // The job on an archive that is gone fails at once and records that for the user; the other rows whose
    // archive is gone would each take a cycle the same way, so they go now, all at once.
    if (job.JobType >= jtRestore && !TAppDB::ArchiveExists(job.ArchiveID))
        TAppDB::RemoveEntriesOfGoneArchives();
    refusal = StoredUserRefusal();
    TAppDB::updateCurrentJob(true, job.ArchiveID, job.sVmx, job.JobType);
    taken.Commit();
    return true;
}

// The job of the row, or the empty job when the row cannot run.
TjobWorker JobOfEntry(int64_t id) {
    const TWorkQueueRecord row = TAppDB::WorkQueueRecordForID(id);
    if (row.ID == -1)
        return CreateEmptyJob();
    const TVMRecord vm = TAppDB::VMRecordforID(row.VMID);
    const std::string vmx = vm.VMID > -1 ? vm.Vmx : "";
    if (vmx.empty()) {
        // A row whose machine is gone would otherwise hold up the queue for ever; the others like it go
        // with it, all at once.
        RemoveEntry(id, "the machine " + std::to_string(row.VMID) + " of queue entry " +
                            std::to_string(row.ID) + " does not exist");
        TAppDB::RemoveEntriesOfGoneMachines();
        return CreateEmptyJob();
    }
    if (const std::optional<std::string> overlong = OverlongPath(row, vmx)) {
        RemoveEntry(id, *overlong);
        return CreateEmptyJob();
    }
    if (row.JobType < jtBackup || row.JobType > jtUnZip)
        return CreateEmptyJob();
    if (row.JobType == jtBackup && row.ScheduleID < 0) {
        WriteSysLogLine(sProgName + " Error: Backup has no schedule ID set, backup cancelled for " + vmx);
        TAppDB::DeleteWorkQueueRecordByID(id);
        return CreateEmptyJob();
    }
    return JobFromRow(row, vmx);
}

// The job of a due row, or the empty job when the row cannot run. A row that cannot be read, or whose
// machine or schedule cannot, for a value past the bound on what the worker reads, would stop every cycle
// at it: it is removed with the reason. Any other error (a lock, a refused schema, a disk or a file that
// fails) says nothing of the row, which waits.
TjobWorker JobOfEntryOrRemove(int64_t id) {
    try {
        return JobOfEntry(id);
    } catch (const EDatabaseError& e) {
        if (!e.IsValuePastBound())
            throw;
        RemoveEntry(id, "queue entry " + std::to_string(id) + " cannot be read (" + e.what() + ")");
        return CreateEmptyJob();
    }
}

// The job of the row, the empty job when the row cannot run, nothing when the queue waits: a job without an
// outcome is still marked.
std::optional<TjobWorker> TakeQueueEntry(int64_t id, std::optional<std::string>& refusal) {
    TjobWorker job = JobOfEntryOrRemove(id);
    if (job.JobType == jtUndefined)
        return job;
    if (!TakeRow(id, job, refusal))
        return std::nullopt;
    TStepHold::At(TStepHold::cTaken);
    return job;
}

// Rows that cannot run are removed as the pickup meets them, and the next due row runs in the same cycle.
// Those of gone machines all go at the first one met, which leaves only rare ones; the cap keeps a cycle
// short whatever the file holds, far above what a damaged queue a user could meet has in front.
constexpr int cMaxRowsTakenPerCycle = 100;

TjobWorker PickFromQueue(bool bBackupEnabled, TDateTime now, std::optional<std::string>& refusal) {
    for (int i = 0; i < cMaxRowsTakenPerCycle; ++i) {
        const int64_t id = TAppDB::HasJobQueuedAt(bBackupEnabled, now);
        if (id == -1)
            break;
        const std::optional<TjobWorker> job = TakeQueueEntry(id, refusal);
        if (!job || job->JobType != jtUndefined)
            return job.value_or(CreateEmptyJob());
    }
    return CreateEmptyJob();
}

} // namespace

bool isBackupEnabled() {
    const bool setting = TZRSettings::Read().Main.backupEnabled;
    if (bDebugLogging && !setting)
        return bDebugBackupEnabled;
    return setting;
}

TjobWorker CheckIfNewJob(bool bBackupEnabled, TDateTime now, std::optional<std::string>* pRefusal) {
    TjobWorker job = CreateEmptyJob();
    std::optional<std::string> refusal;
    if (!sBackupNowVmx.empty()) {
        // Read before the request is taken, which it then is for good.
        refusal = StoredUserRefusal();
        job.sVmx = sBackupNowVmx;
        job.JobType = jtOnDemand;
        job.ScheduleType = stOnDemand;
        sBackupNowVmx.clear();
    } else {
        job = PickFromQueue(bBackupEnabled, now, refusal);
    }
    if (pRefusal)
        *pRefusal = refusal;
    if (job.JobType != jtUndefined)
        WriteSysLogLine(sProgName + " " + cWorkerVersion);
    return job;
}
