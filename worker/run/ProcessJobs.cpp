#include "worker/run/ProcessJobs.h"

#include "db/AppDB.h"
#include "db/AppDBSystem.h"
#include "db/SqlStatement.h"
#include "jobqueue/JobQueueCalculation.h"
#include "log/RecurringLines.h"
#include "process/ProcessSettings.h"
#include "worker/archivejobs/DeleteJob.h"
#include "worker/archivejobs/UnzipJob.h"
#include "worker/archivejobs/ZipJob.h"
#include "worker/backup/BackupJob.h"
#include "worker/jobrecord/JobAbort.h"
#include "worker/restore/RestoreJob.h"
#include "worker/run/CopyStall.h"
#include "worker/run/InterruptedJobs.h"
#include "worker/run/JobPickup.h"
#include "worker/run/LaunchTrouble.h"
#include "worker/run/StoredUserCheck.h"
#include "worker/run/WorkerStartup.h"

#include <optional>

namespace {

// Whether the pickup handed out a job that does anything (a backup without a machine does nothing).
bool IsJob(const TjobWorker& job) {
    switch (job.JobType) {
    case jtBackup:
    case jtOnDemand:
        return !job.sVmx.empty();
    case jtRestore:
    case jtRestoreRunning:
    case jtDelete:
    case jtZip:
    case jtUnZip:
        return true;
    default:
        return false;
    }
}

void DispatchJob(const TjobWorker& job) {
    switch (job.JobType) {
    case jtBackup:
    case jtOnDemand:
        ProcessBackupJob(job, LaunchCopySeam());
        break;
    case jtRestore:
    case jtRestoreRunning:
        ProcessRestoreJob(job, LaunchCopySeam());
        break;
    case jtDelete:
        ProcessDeleteJob(job, LaunchCopySeam());
        break;
    case jtZip:
        ProcessZipJob(job);
        break;
    case jtUnZip:
        ProcessUnzipJob(job);
        break;
    default:
        break;
    }
}

// What the user's database did, for the line that says why a job or a cycle ended.
std::string DatabaseTrouble(const EDatabaseError& e) {
    return std::string(e.IsBound() ? "a bound on" : "an error of") + " the user's database (" + e.what() +
           ")";
}

// A job that failed at the user's database has recorded its reason; the launch goes on, since what the
// file holds would end every launch at the same row.
void ReportJobFailed(const EDatabaseError& e) {
    ReportLaunchTrouble("the job failed at " + DatabaseTrouble(e) + ", the next cycle runs.");
}

// A job whose end may not have been written: its mark, if it stands, is recorded with why, and the
// archives it may have left unfinished are looked for.
void JobEndedAtTheDatabase(TLaunchState& state, const EDatabaseError& e) {
    state.bRecoveryOwed = true;
    state.sUnrecordedEnd = e.what();
}

// What keeps the cycles from the queue, one condition of the database at a time: written when it begins,
// hourly while it lasts, and when it ends, however many launches it lasts.
const std::string cDatabaseTrouble = "database";

void TroubleHolds(const std::string& sLine) {
    ProcessRecurringLines().Holds(cDatabaseTrouble, sProgName + ": " + sLine);
}

// Everything a cycle does before it hands a job out; nothing when the database stays busy or its schema is
// refused, so the cycle waits for the next one instead of ending the launch. A trouble met in every cycle
// is written when it begins, hourly while it lasts, and when it ends.
// A connection that no longer serves the file at the database's path is closed: the next statement opens
// the file as it is now, whose owner and version are checked again and whose unfinished jobs are looked for.
void FollowDatabaseFile(TLaunchState& state) {
    if (!TAppDB::IsConnected() || TAppDB::ConnectionServesTheFile())
        return;
    // The end of a job may have gone into the file that was replaced: the mark in the new one says so.
    if (TAppDB::ConnectionFileWasReplaced() && state.sUnrecordedEnd.empty())
        state.sUnrecordedEnd = "the database file was replaced while the job ran";
    TAppDB::disconnectSQLDatabase();
    RequireUsersDatabase();
    state.bVersionChecked = false;
    state.bRecoveryOwed = true;
}

// What the mark of the job this launch took last says, should that job have no outcome: what stopped it.
TMarkCause MarkCause(const TLaunchState& state) {
    return {state.taken,
            state.sUnrecordedEnd.empty() ? cUnrecordedInfo : UnrecordedEndInfo(state.sUnrecordedEnd)};
}

// A job handed out, and why it may not run for the database's user.
struct TPickedJob {
    TjobWorker job;
    std::optional<std::string> refusal;
};

std::optional<TPickedJob> PickJob(int iCycle, TLaunchState& state, TDateTime now) {
    state.bQueueDue = state.bQueueDue || iCycle % 60 == 0;
    try {
        FollowDatabaseFile(state);
        if (!state.bVersionChecked) {
            VerifyDatabaseVersion();
            state.bVersionChecked = true;
        }
        RecordMarkedJob(MarkCause(state));
        state.sUnrecordedEnd.clear();
        if (state.bRecoveryOwed) {
            RecordUnfinishedArchives();
            state.bRecoveryOwed = false;
        }
        const bool enabled = isBackupEnabled();
        if (enabled && state.bQueueDue)
            TAppDB::CalculateJobQueue(now);
        state.bQueueDue = false;
        const TDateTime taking = Now();
        TPickedJob picked;
        picked.job = CheckIfNewJob(enabled, now, &picked.refusal);
        if (picked.job.JobType != jtUndefined)
            state.taken = TJobTaken{picked.job.JobType, picked.job.sVmx, taking};
        ProcessRecurringLines().Ends(cDatabaseTrouble,
                                     sProgName + ": the user's database serves the cycles again.");
        return picked;
    } catch (const EDatabaseError& e) {
        if (e.IsRefused()) {
            TroubleHolds(std::string("the user's database is not used, its queue waits "
                                     "until it is put right: ") +
                         e.what());
            return std::nullopt;
        }
        if (e.IsBusy()) {
            TroubleHolds(std::string("the database is busy (") + e.what() +
                         "), tried again at the next cycle.");
            return std::nullopt;
        }
        if (TAppDB::TakesNoWrites(e)) {
            TroubleHolds(std::string("the database takes no writes (") + e.what() +
                         "), tried again at the next cycle.");
            return std::nullopt;
        }
        // What failed would fail again at once: the recovery and the calculation wait for the next launch
        // and the next turn.
        state.bRecoveryOwed = false;
        state.bQueueDue = false;
        TroubleHolds("the cycle ends at " + DatabaseTrouble(e) + ", the next cycle runs.");
        return std::nullopt;
    }
}

} // namespace

void ProcessJobs(int iCycle, TLaunchState& state, TDateTime now) {
    const std::optional<TPickedJob> picked = PickJob(iCycle, state, now);
    if (!picked)
        return;
    const TjobWorker& job = picked->job;
    try {
        if (IsJob(job) && picked->refusal)
            RefuseJob(job, *picked->refusal);
        else
            DispatchJob(job);
    } catch (const EJobAborted& e) {
        if (!e.DatabaseCause())
            throw;
        // The job's own record may not have landed either: if not, its mark says so.
        JobEndedAtTheDatabase(state, *e.DatabaseCause());
        ReportJobFailed(*e.DatabaseCause());
    } catch (const EDatabaseError& e) {
        if (!RecordAbortedJob(job, e))
            JobEndedAtTheDatabase(state, e);
        ReportJobFailed(e);
    } catch (const std::exception& e) {
        RecordAbortedJob(job, e);
        throw;
    }
}
