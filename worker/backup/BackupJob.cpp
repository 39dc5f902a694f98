#include "worker/backup/BackupJob.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "metadata/JobMetaDataReader.h"
#include "settingsfiles/EnvironmentReader.h"
#include "vmware/vmxReader.h"
#include "worker/backup/ArchiveMetaDataFiles.h"
#include "worker/backup/ArchiveTree.h"
#include "worker/backup/BackupCopy.h"
#include "worker/backup/BackupValidation.h"
#include "worker/backup/MachineSnapshot.h"
#include "worker/backup/RotationCleanup.h"
#include "worker/backup/VmBundleFiles.h"
#include "worker/jobrecord/JobAbort.h"
#include "worker/jobrecord/JobLogSection.h"
#include "worker/jobrecord/JobStatusTrail.h"
#include "worker/jobrecord/StepHold.h"
#include "worker/vmrun/VmrunCommands.h"
#include "worker/vmrun/VmxArgument.h"

namespace {

void LogDashes() {
    WriteSysLogLine(std::string(53, '-'));
}

// "job.metadata" in the archive folder, for an archive that holds every file of the machine; why it could
// not be written, empty when it was.
std::string WriteMetaData(const TjobWorker& job, const TFileIoSeam* pSeam) {
    return TJobMetaDataReader::createBackupMetaData(
        {job.ArchiveID, job.sTarget, job.sVmx, job.JobType, job.bHotBackup, job.dtStart, pSeam});
}

// One backup job in hand: the job as it now stands, and whether a snapshot that this job took may still
// be on the machine.
class TBackupRun {
public:
    TBackupRun(const TjobWorker& job, const TCopySetup& setup) : m_job(job), m_setup(setup) {}

    void Run();
    // Leaves the machine without this job's snapshot and records the job as aborted.
    void Abort(const std::exception& e);

private:
    void Ends(TBackupStatus eStatus, const std::string& sInfo);
    void AddArchiveRow(uint64_t iTotalSize, TDateTime dtStart);
    void Refuse(const std::string& sReasons);
    void BackupIntoNewArchive(bool bRunning, const TVMFileList& files);
    void ShutdownCopy(const TVMFileList& files);
    void HotCopy(const TVMFileList& files);
    void HotCopyFromSnapshot(const TVMFileList& files);
    void RemoveOwnSnapshot() const;

    TjobWorker m_job;
    TCopySetup m_setup;
    bool m_bSnapshotTaken = false;
};

void TBackupRun::Run() {
    m_job.dtStart = Now();
    OpenJobLogSection(m_job.JobType);
    LogEnvironmentSettings();
    UpdateJobStatusStart(m_job);
    // A path that cannot be a machine's configuration is never handed to a program.
    if (const std::string refusal = VmxPathRefusal(m_job.sVmx); !refusal.empty()) {
        Refuse(refusal);
        return;
    }
    std::string reasons;
    if (!ValidateBackupJob(m_job.sVmx, reasons)) {
        Refuse(reasons);
        return;
    }
    const bool running = CheckVmIsRunning(m_job.sVmx);
    const TVMFileList files = EnumerateVMFiles(m_job.sVmx);
    if (files.empty()) {
        Ends(bsFailed, "No files found for the VM.");
        return;
    }
    // The other files of a bundle without its configuration are no machine that a restore could run.
    if (const std::string refusal = VmxArgumentRefusal(m_job.sVmx); !refusal.empty()) {
        Refuse(refusal);
        return;
    }
    BackupIntoNewArchive(running, files);
}

// A scheduled backup's "schedule.metadata" is written before its end is recorded, as the end will leave
// the Jobs row, so that a file the disk cannot take still fails the run.
void TBackupRun::Ends(TBackupStatus eStatus, const std::string& sInfo) {
    const TDateTime end = Now();
    const std::string failure = createScheduleMetaData(m_job, {eStatus, end}, m_setup.pSeam);
    if (!failure.empty() && eStatus == bsSuccess)
        UpdateJobStatusEnds(m_job, bsFailed, failure, end);
    else
        UpdateJobStatusEnds(m_job, eStatus, sInfo, end);
}

// The archive row and the current-job mark that names it land together: a job cut short between them would
// leave a row that no mark names, recorded again apart from the mark's own record.
void TBackupRun::AddArchiveRow(uint64_t iTotalSize, TDateTime dtStart) {
    TDbTransaction added(TAppDB::Connection(), TDbTransaction::tkWrite);
    m_job.ArchiveID =
        TAppDB::AddBackupArchive(m_job.sVmx, m_job.ScheduleID, bsRunning, m_job.sTargetVolumeName,
                                 m_job.sTarget, m_job.ScheduleType, iTotalSize, dtStart);
    TStepHold::At(TStepHold::cArchiveRowAdded);
    if (m_job.ArchiveID > 0)
        TAppDB::updateCurrentJob(true, m_job.ArchiveID, m_job.sVmx, m_job.JobType);
    added.Commit();
}

// A refused machine still gets an archive row, so the user sees why it was not backed up.
void TBackupRun::Refuse(const std::string& sReasons) {
    if (m_job.sTargetVolumeName.empty())
        m_job.sTargetVolumeName = TAppDB::readDefaultTarget();
    AddArchiveRow(0, Now());
    Ends(bsFailed, sReasons);
}

void TBackupRun::BackupIntoNewArchive(bool bRunning, const TVMFileList& files) {
    WriteSysLogLine("VM has Files");
    std::string failure;
    m_job = setupBackupLocation(m_job, failure, m_setup.pSeam);
    if (m_job.sTarget.empty()) {
        Ends(bsFailed, failure.empty()
                           ? "Unable to create target path under Volume " + m_job.sTargetVolumeName
                           : failure);
        return;
    }
    // A slot whose old archive stays in part takes nothing: two archives in one folder would overwrite and
    // delete each other's files.
    if (m_job.JobType == jtBackup) {
        if (const std::string stayed = ProcessDeleteBeforeRotate(m_job, m_setup.pSeam); !stayed.empty()) {
            Ends(bsFailed,
                 "Failed, the old archive of the rotation slot could not be removed: " + stayed + " stays.");
            return;
        }
    }
    m_job.dtStart = Now();
    const uint64_t size = TvmxHardware::VMPackageSize(m_job.sVmx);
    AddArchiveRow(size, m_job.dtStart);
    if (m_job.ArchiveID <= 0) {
        // Every file a backup writes has its row first; without an archive row nothing is written.
        Ends(bsFailed, "Unable to record the archive in the database.");
        return;
    }
    if (bRunning)
        HotCopy(files);
    else
        ShutdownCopy(files);
}

void TBackupRun::ShutdownCopy(const TVMFileList& files) {
    WriteSysLogLine("Backup non running VM to: " + m_job.sTarget);
    // vmrun may have stopped answering, or failed only at the first look: a machine that shows signs of
    // running is never copied without a snapshot.
    if (const std::string refusal = ShutdownCopyRefusal(m_job.sVmx); !refusal.empty()) {
        Ends(bsFailed, refusal);
        return;
    }
    if (BackupShutdownVM(m_job, files, m_setup) == srFailed) {
        Ends(bsFailed, "Could not copy all files.");
        return;
    }
    if (const std::string failure = WriteMetaData(m_job, m_setup.pSeam); !failure.empty()) {
        Ends(bsFailed, failure);
        return;
    }
    Ends(bsSuccess, "Finished");
}

void TBackupRun::HotCopy(const TVMFileList& files) {
    m_job.bHotBackup = true;
    // From here on vmrun acts on the machine: only on a configuration file the user can read.
    if (const std::string refusal = VmxArgumentRefusal(m_job.sVmx); !refusal.empty()) {
        Ends(bsFailed, refusal);
        return;
    }
    if (CheckVmHasBackupSnapshot(m_job.sVmx)) {
        Ends(bsFailed, "Failed it already has a backup snapshot");
        return;
    }
    LogDashes();
    WriteSysLogLine("Backup running VM to: " + m_job.sTarget);
    WriteSysLogLine(std::string("VMware Tools installed: ") +
                    (hasVirtualMachineToolsInstalled(m_job.sVmx) ? "True" : "False"));
    HotCopyFromSnapshot(files);
    LogDashes();
}

void TBackupRun::HotCopyFromSnapshot(const TVMFileList& files) {
    if (BackupConfig(m_job, files, m_setup) == srFailed) {
        Ends(bsFailed, "Failed, unable to copy the VM configuration files.");
        return;
    }
    m_bSnapshotTaken = true;
    TakeSnapshot(m_job.sVmx);
    if (!CheckVmHasBackupSnapshot(m_job.sVmx)) {
        m_bSnapshotTaken = false;
        Ends(bsFailed, "Failed, unable to take the backup snapshot");
        return;
    }
    TAppDB::UpdateBackupArchiveTotalSize(m_job.ArchiveID, TvmxHardware::VMPackageSize(m_job.sVmx));
    const TVMFileList snapshotFiles = enumerateSnapshotFiles(files, m_job.sVmx);
    // The list from before the snapshot: none of the files that came with it is copied here.
    TStepResult copied = BackupRunningVM(m_job, files, m_setup);
    if (copied == srDone)
        copied = BackupVMSnapshotFiles(m_job, snapshotFiles, m_setup);
    RemoveSnapshot(m_job.sVmx);
    m_bSnapshotTaken = false;
    TAppDB::UpdateBackupArchive(m_job.ArchiveID, bsProcessing, m_job.dtStart, "");
    // "job.metadata" stands for an archive that holds every file of the machine: a restore and an import
    // take it as the sign that the backup finished its copy.
    const std::string metaDataFailure = copied == srDone ? WriteMetaData(m_job, m_setup.pSeam) : "";
    if (CheckVmHasBackupSnapshot(m_job.sVmx)) {
        Ends(bsFailed, "Failed, unable to remove the backup snapshot");
        return;
    }
    if (copied == srFailed)
        Ends(bsFailed, "Failed, unable to copy all files.");
    else if (!metaDataFailure.empty())
        Ends(bsFailed, metaDataFailure);
    else
        Ends(bsSuccess, "Finished.");
}

void TBackupRun::Abort(const std::exception& e) {
    if (m_bSnapshotTaken)
        RemoveOwnSnapshot();
    RecordAbortedJob(m_job, e);
    CloseJobLogSection();
}

void TBackupRun::RemoveOwnSnapshot() const {
    try {
        WriteSysLogLine("The backup job ends early, removing its snapshot: " + m_job.sVmx);
        RemoveSnapshot(m_job.sVmx);
    } catch (const std::exception&) {
        // The activity log may be what failed; the snapshot must go all the same.
        try {
            std::string output;
            deleteVirtualMachineSnapshot(m_job.sVmx, output);
        } catch (const std::exception&) {
        }
    }
}

} // namespace

void ProcessBackupJob(const TjobWorker& job, const TFileIoSeam* pSeam, int iFilesAtOnce) {
    if (job.sVmx.empty())
        return;
    TBackupRun run(job, TCopySetup{pSeam, iFilesAtOnce});
    try {
        run.Run();
    } catch (const std::exception& e) {
        run.Abort(e);
        throw EJobAborted(e);
    }
    CloseJobLogSection();
}
