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
#include "worker/backup/MachineSnapshot.h"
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

} // namespace

std::string UnrecordedEndInfo(const std::string& sWhy) {
    return "Interrupted: its end could not be recorded (" + sWhy + ")";
}

void RecordMarkedJob(const std::string& sInfo) {
    const TJobStatus current = TAppDB::readCurrentJob();
    if (!current.JobActive)
        return;
    // Nothing is said or done for a job that cannot be recorded yet: the attempt comes again next cycle.
    TAppDB::CheckTakesWrites();
    TjobWorker job = CreateEmptyJob();
    job.sVmx = current.JobVmx;
    job.JobType = current.JobType;
    job.dtStart = StartFrom(current.JobStartTime);
    job.ArchiveID = current.JobArchiveID;
    const TBackupArchiveRecord archive = current.JobArchiveID > 0
                                             ? TAppDB::BARecordforArchiveID(current.JobArchiveID)
                                             : TBackupArchiveRecord();
    if (archive.ID > 0)
        TakeArchive(job, archive);
    LogFound(job);
    RemoveLeftSnapshot(job);
    RemoveLeftovers(job, archive);
    RecordJobEnd(job, bsFailed, sInfo);
}

void RecordUnfinishedArchives() {
    const std::vector<int> unfinished = TAppDB::UnfinishedArchiveIDs();
    if (unfinished.empty())
        return;
    TAppDB::CheckTakesWrites();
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
