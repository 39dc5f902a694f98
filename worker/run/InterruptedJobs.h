#pragma once

#include <string>

// What the worker finds of jobs left without their outcome: an earlier launch was killed or the machine
// lost its power, or a job of this launch ended while the database took no writes or failed (another
// program's lock held past the busy time-out, a refused schema, a read-only, full or failing file).
constexpr const char* cInterruptedInfo = "Interrupted: the worker stopped during the job";

// The outcome of a job of this launch whose end the database did not take, with why it did not.
std::string UnrecordedEndInfo(const std::string& sWhy);

// Records the job that the current-job mark names, when one is marked, as failed with sInfo through the
// status trail, as any failed job is (archive row, activity row, last backup, Jobs row, mail); the mark is
// cleared with it. A backup's temporary snapshot, when it is still on the machine, is removed first, so the
// machine can be backed up again at once, and so is what a compression or decompression left in its
// archive folder. Throws whatever keeps the job from being recorded, before anything is said or done when
// the database takes no writes, so that the next attempt starts afresh; no other job may be taken before.
void RecordMarkedJob(const std::string& sInfo = cInterruptedInfo);
// Archive rows still marked as being made or worked on (status 3 or 4) without a current job get the
// outcome cInterruptedInfo in their row and an activity row, together or not at all.
void RecordUnfinishedArchives();
// Both, as a launch finds them at its start.
void RecoverInterruptedJobs();
