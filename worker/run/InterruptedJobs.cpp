#include "worker/run/InterruptedJobs.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveLeftovers.h"
#include "worker/archivejobs/DeleteJob.h"
#include "worker/backup/MachineSnapshot.h"
#include "worker/backup/RotationCleanup.h"
#include "worker/jobrecord/JobStatusTrail.h"
#include "worker/vmrun/VmrunCommands.h"
#include "worker/vmrun/VmxArgument.h"

#include <vector>

namespace {

// A stored start time, or now when it cannot be read (the duration then counts from the recovery).
TDateTime StartFrom(const std::string& sStored) {
    return ISOToDateTime(sStored).value_or(Now());
}

std::string VmxOfMachine(int VMID) {
    const TVMRecord vm = TAppDB::VMRecordforID(VMID);
    return vm.VMID > -1 ? vm.Vmx : std::string();
}

// The scheduled backup's job, -1 when it cannot be read: a damaged Jobs table must not keep the backup
// from being recorded in its archive. A lock or a refused schema is waited for.
int JobIDOf(const TBackupArchiveRecord& archive) {
    try {
        return TAppDB::JobIDForMachineSchedule(archive.VMID, archive.ScheduleID);
    } catch (const EDatabaseError& e) {
        if (e.IsBusy() || e.IsRefused())
            throw;
        WriteSysLogLine("The job of the interrupted backup cannot be read: " + std::string(e.what()));
        return -1;
    }
}

// The job as far as its archive row still tells it: a backup's folder, volume and schedule.
void TakeArchive(TjobWorker& job, const TBackupArchiveRecord& archive) {
    job.ArchiveID = archive.ID;
    if (!IsBackupJob(job.JobType))
        return;
    job.dtStart = StartFrom(archive.BackupDateTime);
    job.sTarget = archive.TargetPath;
    job.sTargetVolumeName = archive.Volume;
    job.ScheduleType = static_cast<TScheduleType>(archive.iType);
    if (job.JobType == jtBackup) {
        job.ScheduleID = archive.ScheduleID;
        job.JobID = JobIDOf(archive);
    }
}

// What a compression or decompression cut short left in its archive folder goes, so that the row tells
// what is there.
void RemoveLeftovers(const TjobWorker& job, const TBackupArchiveRecord& archive) {
    if ((job.JobType != jtZip && job.JobType != jtUnZip) || archive.ID <= 0 || !ArchiveFolderIsSafe(archive))
        return;
    const TBackupArchiveDetailList lines = TAppDB::BackupArchiveDetailsList(archive.ID);
    const TArchiveFolder folder(archive.TargetPath);
    if (ArchiveRowsAreSafe(folder, lines))
        RemoveJobLeftovers(folder, archive, lines);
}

// A backup's own snapshot goes first, so that the machine's next backup does not find it there; a machine
// whose configuration is gone keeps none. vmrun is only ever given a configuration file the user can read.
void RemoveLeftSnapshot(const TjobWorker& job) {
    if (!IsBackupJob(job.JobType) || job.sVmx.empty() || VmxIsGone(job.sVmx))
        return;
    if (const std::string refusal = VmxArgumentRefusal(job.sVmx); !refusal.empty()) {
        WriteSysLogLine("The snapshot of the interrupted job is left alone. " + refusal);
        TAppDB::WriteLog(job.sVmx, bpSnapshotRemoved, bsFailed, llDetail, refusal);
        return;
    }
    if (!CheckVmHasBackupSnapshot(job.sVmx))
        return;
    RemoveSnapshot(job.sVmx);
    if (CheckVmHasBackupSnapshot(job.sVmx))
        WriteSysLogLine("Unable to remove the backup snapshot of " + job.sVmx);
}

void LogFound(const TjobWorker& job) {
    WriteSysLogLine("Found an interrupted " + JobWord(job.JobType) + " job for " + job.sVmx + " (archive " +
                    std::to_string(job.ArchiveID) + ")");
}

TjobWorker JobOfMark(const TJobStatus& mark) {
    TjobWorker job = CreateEmptyJob();
    job.sVmx = mark.JobVmx;
    job.JobType = mark.JobType;
    job.dtStart = StartFrom(mark.JobStartTime);
    job.ArchiveID = mark.JobArchiveID;
    return job;
}

std::string InfoFor(const TJobStatus& mark, const TMarkCause& cause) {
    return cause.taken && IsMarkOf(mark, *cause.taken) ? cause.sOwnInfo : cInterruptedInfo;
}

// Records the job as far as its archive's row tells it (none when archive.ID is not above 0).
void RecordJob(TjobWorker job, const TBackupArchiveRecord& archive, const std::string& sInfo) {
    if (archive.ID > 0)
        TakeArchive(job, archive);
    LogFound(job);
    RemoveLeftSnapshot(job);
    RemoveLeftovers(job, archive);
    if (job.JobType == jtDelete && archive.ID > 0)
        RecordCutShortDeletion(job, archive, sInfo);
    else
        RecordJobEnd(job, bsFailed, sInfo);
}

TBackupArchiveRecord ArchiveOfMark(const TJobStatus& mark) {
    return mark.JobArchiveID > 0 ? TAppDB::BARecordforArchiveID(mark.JobArchiveID) : TBackupArchiveRecord();
}

// A mark, or its archive's row, that holds a value past the bound: recorded with what can be read of both,
// the machine taken from the archive when the mark's own path cannot be read; when even that record meets
// the bound (the archive's row holds another such value), or the mark names no job it can tell, the mark is
// cleared alone. Either way with a line, once it landed.
void RecordMarkPastBound(const TMarkCause& cause, const EDatabaseError& e) {
    std::string pastBound;
    const TJobStatus mark = TAppDB::readCurrentJobWithinBounds(pastBound);
    if (!mark.JobActive && pastBound.empty())
        return;
    const std::string what = "The current job's mark (" + JobWord(mark.JobType) + " job of archive " +
                             std::to_string(mark.JobArchiveID) +
                             ") holds a value past the bound on what is read (" + e.what() + ")";
    const auto clear = [&what](const std::string& sWhy) {
        TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
        WriteSysLogLine(what + "; it is cleared without a record (" + sWhy + ").");
    };
    if (!mark.JobActive) {
        clear("it names no job");
        return;
    }
    try {
        TAppDB::CheckTakesWrites();
    } catch (const EDatabaseError& probe) {
        // A value past the bound in the row the probe rewrites: the record's own write is the probe.
        if (!probe.IsValuePastBound())
            throw;
    }
    TBackupArchiveRecord archive;
    try {
        archive = ArchiveOfMark(mark);
    } catch (const EDatabaseError& unread) {
        if (!unread.IsValuePastBound())
            throw;
    }
    TjobWorker job = JobOfMark(mark);
    if (job.sVmx.empty() && archive.ID > 0)
        job.sVmx = VmxOfMachine(archive.VMID);
    try {
        RecordJob(job, archive, InfoFor(mark, cause));
        WriteSysLogLine(what + "; the job is recorded with what can be read.");
    } catch (const EDatabaseError& again) {
        if (!again.IsValuePastBound())
            throw;
        clear(again.what());
    }
}

} // namespace

std::string UnrecordedEndInfo(const std::string& sWhy) {
    return "Interrupted: its end could not be recorded (" + sWhy + ")";
}

bool IsMarkOf(const TJobStatus& mark, const TJobTaken& taken) {
    if (mark.JobType != taken.eType || mark.JobVmx != taken.sVmx)
        return false;
    const std::optional<TDateTime> marked = ISOToDateTime(mark.JobStartTime);
    return marked && *marked >= taken.dtTaken;
}

void RecordMarkedJob(const TMarkCause& cause) {
    try {
        const TJobStatus mark = TAppDB::readCurrentJob();
        if (!mark.JobActive)
            return;
        // Nothing is said or done for a job that cannot be recorded yet: the attempt comes again next cycle.
        TAppDB::CheckTakesWrites();
        RecordJob(JobOfMark(mark), ArchiveOfMark(mark), InfoFor(mark, cause));
    } catch (const EDatabaseError& e) {
        if (!e.IsValuePastBound())
            throw;
        RecordMarkPastBound(cause, e);
    }
    // The pickup reads the mark next: a value past the bound that is still in it ends the cycle here.
    TAppDB::readCurrentJob();
}

void RecordUnfinishedArchives() {
    const std::vector<int> unfinished = TAppDB::UnfinishedArchiveIDs();
    const std::vector<int> removals = TAppDB::ArchiveIDsBeingRemoved();
    if (unfinished.empty() && removals.empty())
        return;
    TAppDB::CheckTakesWrites();
    for (const int id : removals)
        RecordCutShortRemoval(id);
    // Rows an older version left (a backup it stopped between its archive row and its mark): only the
    // archive's outcome is recorded, since the last-backup summary and the mail belong to the latest job.
    for (const int id : unfinished) {
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(id);
        TjobWorker job = CreateEmptyJob();
        job.sVmx = VmxOfMachine(archive.VMID);
        job.JobType = archive.iType == stOnDemand ? jtOnDemand : jtBackup;
        TakeArchive(job, archive);
        LogFound(job);
        RemoveLeftSnapshot(job);
        TDbTransaction outcome(TAppDB::Connection(), TDbTransaction::tkWrite);
        TAppDB::UpdateBackupArchive(job.ArchiveID, bsFailed, job.dtStart, cInterruptedInfo);
        TAppDB::WriteLog(job.sVmx, bpFinished, bsFailed, llSummary, cInterruptedInfo);
        outcome.Commit();
        WriteSysLogLine("Job for " + job.sVmx + " " + cInterruptedInfo);
    }
}

void RecoverInterruptedJobs() {
    RecordMarkedJob();
    RecordUnfinishedArchives();
}
