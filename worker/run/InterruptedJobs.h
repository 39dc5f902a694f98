#pragma once

#include "db/JobStatus.h"
#include "util/DateTime.h"
#include "worker/jobrecord/JobWorker.h"

#include <optional>
#include <string>

// What the worker finds of jobs left without their outcome: an earlier launch was killed or the machine
// lost its power, or a job of this launch ended while the database took no writes or failed (another
// program's lock held past the busy time-out, a refused schema, a read-only, full or failing file).
constexpr const char* cInterruptedInfo = "Interrupted: the worker stopped during the job";

// The outcome of a job of this launch whose mark stood while nothing said why it had no end.
constexpr const char* cUnrecordedInfo = "Interrupted: its end was not recorded";
// The outcome of a job of this launch whose end the database did not take, with why it did not.
std::string UnrecordedEndInfo(const std::string& sWhy);

// A job this launch took: the mark set for it is told from one that an earlier launch left, or that came
// with another file put in the database's place.
struct TJobTaken {
    TJobType eType = jtUndefined;
    std::string sVmx;
    TDateTime dtTaken; // before its mark was set
};
// Whether the mark is the one set for the job taken: the same job, marked since it was taken.
bool IsMarkOf(const TJobStatus& mark, const TJobTaken& taken);

// Why a marked job has no outcome: the mark of the job this launch took last says what stopped it
// (sOwnInfo), and the worker stopped during any other.
struct TMarkCause {
    std::optional<TJobTaken> taken;
    std::string sOwnInfo;
};

// Records the job that the current-job mark names, when one is marked, as failed with the cause's outcome
// through the status trail, as any failed job is (archive row, activity row, last backup, Jobs row, mail);
// the mark is cleared with it. A backup's temporary snapshot, when it is still on the machine, is removed
// first, so the machine can be backed up again at once, and so is what a compression or decompression left
// in its archive folder; a deletion is recorded as its folder shows it (DeleteJob.h). A mark, or its
// archive's row, that holds a value past the bound on what is read is recorded with what can be read, or
// cleared with a line when even that meets the bound. Throws whatever keeps the job from being recorded,
// before anything is said or done when the database takes no writes, so that the next attempt starts
// afresh; no other job may be taken before.
void RecordMarkedJob(const TMarkCause& cause = {});
// Archive rows still marked as being made or worked on (status 3 or 4) without a current job get the
// outcome cInterruptedInfo in their row and an activity row, together or not at all; those whose removal was
// cut short are recorded as their folder shows them (RotationCleanup.h).
void RecordUnfinishedArchives();
// Both, as a launch finds them at its start.
void RecoverInterruptedJobs();
