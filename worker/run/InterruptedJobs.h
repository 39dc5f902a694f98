#pragma once

// What a launch finds of jobs that an earlier launch left unfinished, because it was killed or the machine
// lost its power. The current job of the System row is recorded as failed with cInterruptedInfo through
// the status trail, as any failed job is (archive row, activity row, last backup, Jobs row, mail); other
// archive rows still marked as being made or worked on (status 3 or 4) get that outcome in their row and
// an activity row. A backup's temporary snapshot, when it is still on the machine, is removed first, so
// the machine can be backed up again at once. Afterwards no job is current.
constexpr const char* cInterruptedInfo = "Interrupted: the worker stopped during the job";

void RecoverInterruptedJobs();
