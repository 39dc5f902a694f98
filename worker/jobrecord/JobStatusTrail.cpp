/*
 * Records a job's start and end in the database and the worker log, and sends a notification mail
 * for backups. UpdateJobStatusEnds writes the outcome in one transaction (archive row, current-job
 * mark, last status, schedule row, activity row), then logs and mails. RecordJobEnd calls it, and
 * falls back to the archive row alone when a database error still lets writes in.
 * SaveLastJobStatus and EmailJobResults act only for backup and on-demand jobs.
 */
#include "worker/jobrecord/JobStatusTrail.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBEmailSettings.h"
#include "db/AppDBJobs.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "mail/MailAccount.h"
#include "system/DiskFree.h"
#include "types/JobTypeText.h"
#include "util/StringUtil.h"
#include "worker/mail/NotificationSender.h"
#include "worker/mail/NotificationText.h"

#include <optional>

namespace {

// The machine's name, or nothing when the machine is not in the database.
std::optional<std::string> MachineName(const std::string& sVmx) {
    // A negative id from either lookup means the machine is unknown.
    const int vmid = TAppDB::VMIDforVirtualMachineVmx(sVmx);
    if (vmid < 0)
        return std::nullopt;
    const TVMRecord vm = TAppDB::VMRecordforID(vmid);
    if (vm.VMID < 0)
        return std::nullopt;
    return vm.Name;
}

} // namespace

bool IsBackupJob(TJobType eJobType) {
    return eJobType == jtBackup || eJobType == jtOnDemand;
}

std::string JobWord(TJobType eJobType) {
    return LowerCase(JobTypeToString(eJobType));
}

// Only a scheduled backup marks its schedule's start; an on-demand one writes just the log lines.
void UpdateJobStatusStart(const TjobWorker& job) {
    const std::string word = JobWord(job.JobType);
    WriteSysLogLine("Starting " + word + " job for " + job.sVmx);
    if (job.JobType == jtBackup)
        TAppDB::UpdateVMJobBackupStart(job.JobID, job.ScheduleID, Now());
    TAppDB::WriteLog(job.sVmx, bpStart, bsSuccess, llSummary, word);
}

void UpdateJobStatusEnds(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo) {
    UpdateJobStatusEnds(job, eStatus, sInfo, Now());
}

void UpdateJobStatusEnds(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo,
                         TDateTime dtEnd, const std::function<void()>& alsoWrite) {
    // The summary of a deletion or a restore that went well counts as a success.
    const TBackupStatus status = eStatus == bsDeleted || eStatus == bsRestored ? bsSuccess : eStatus;
    {
        // The outcome lands whole or not at all: until it does, the current-job mark stays, and the job is
        // recorded as interrupted once the database takes writes again.
        TDbTransaction outcome(TAppDB::Connection(), TDbTransaction::tkWrite);
        // The archive row keeps eStatus as given, while the other rows get the mapped status: an
        // eStatus of bsDeleted stays in the archive row but reads bsSuccess elsewhere.
        TAppDB::UpdateBackupArchive(job.ArchiveID, eStatus, job.dtStart, sInfo);
        TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
        SaveLastJobStatus(job, status, sInfo);
        if (job.JobType == jtBackup)
            TAppDB::UpdateVMJobBackupEnds(job.JobID, job.ScheduleID, dtEnd, status);
        TAppDB::WriteLog(job.sVmx, bpFinished, status, llSummary, sInfo);
        if (alsoWrite)
            alsoWrite();
        outcome.Commit();
    }
    // Log and mail follow the commit, so an outcome that did not land sends no mail.
    WriteSysLogLine("Job for " + job.sVmx + " " + sInfo);
    EmailJobResults(job, status, sInfo);
}

void RecordJobEnd(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo,
                  const std::function<void()>& archiveWrite) {
    try {
        UpdateJobStatusEnds(job, eStatus, sInfo, Now(), archiveWrite);
        return;
    } catch (const EDatabaseError& e) {
        // When the database takes no writes, the error goes on and the current-job mark stays for
        // the recovery of interrupted jobs; any exception other than a database error also goes
        // on.
        if (TAppDB::TakesNoWrites(e))
            throw;
    }
    // The fuller record failed, but the database still takes writes: the archive row, the caller's
    // archive writes and the clearing of the current job land together, without summary rows or
    // mail.
    TDbTransaction outcome(TAppDB::Connection(), TDbTransaction::tkWrite);
    TAppDB::UpdateBackupArchive(job.ArchiveID, eStatus, job.dtStart, sInfo);
    if (archiveWrite)
        archiveWrite();
    TAppDB::updateCurrentJob(false, 0, "", jtUndefined);
    outcome.Commit();
    WriteSysLogLine("Job for " + job.sVmx + " " + sInfo + " (recorded in its archive only)");
}

void SaveLastJobStatus(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo) {
    if (!IsBackupJob(job.JobType))
        return;
    // The last status names the machine, or holds sInfo when the machine is unknown.
    TAppDB::updateLastBackupStatus(eStatus == bsSuccess, job.dtStart, MachineName(job.sVmx).value_or(sInfo));
}

void EmailJobResults(const TjobWorker& job, TBackupStatus eStatus, const std::string& sInfo) {
    if (!IsBackupJob(job.JobType))
        return;
    const TEmailSettingsItem settings = TAppDB::readEmailSettings();
    const std::optional<std::string> name = MachineName(job.sVmx);
    const std::optional<std::string> subject = NotificationSubject(
        eStatus, {settings.emailOnSuccess, settings.emailSuccess, settings.emailOnFail, settings.emailFail},
        name, sInfo);
    // Without a subject, no mail is built or sent.
    if (!subject)
        return;
    WriteSysLogLine("creating emailbody ");
    std::vector<TNotificationFile> files;
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(job.ArchiveID))
        files.push_back({line.FileName, line.FileSize});
    TMailMessage message;
    message.sSenderName = settings.senderName;
    message.sSenderAddress = settings.senderAddress;
    message.sRecipients = settings.recipientAddress;
    message.sSubject = *subject;
    message.sBody = NotificationBody(name.value_or(""), job.sVmx, job.sTarget, job.dtStart, files) +
                    DiskSpaceBackupTarget(job.sTargetVolumeName);
    // A failed mail does not fail the job: its failure text becomes a failed detail row in the
    // activity log.
    const std::string failure = SendNotificationMail(SmtpAccountFor(settings), message);
    if (!failure.empty())
        TAppDB::WriteLog(job.sVmx, bpFinished, bsFailed, llDetail, failure);
}

std::string DiskSpaceBackupTarget(const std::string& sVolume) {
    const TDiskFreeData df = TDiskFree::Read();
    const TDiskFreeItem item = TDiskFree::ItemForMountPoint(sVolume, df.mounts);
    std::optional<TDiskSpaceFigures> figures;
    // Figures appear only when the mount point found equals sVolume exactly, so an empty sVolume
    // never gets them.
    if (!sVolume.empty() && item.mountPoint == sVolume)
        figures = TDiskSpaceFigures{TDiskFree::humanReadableDiskSize(item.Size),
                                    TDiskFree::humanReadableDiskSize(item.Used),
                                    TDiskFree::humanReadableDiskSize(item.Available)};
    return DiskSpaceBlock(sVolume, figures);
}
