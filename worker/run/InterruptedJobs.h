#pragma once

// What the worker finds of jobs left without their outcome: an earlier launch was killed or the machine
// lost its power, or a job of this launch ended while the database took no writes (another program's lock
// held past the busy time-out, a refused schema, a read-only or full file). The current job of the System
// row is recorded as failed with cInterruptedInfo through the status trail, as any failed job is (archive
// row, activity row, last backup, Jobs row, mail); other archive rows still marked as being made or worked
// on (status 3 or 4) get that outcome in their row and an activity row. A backup's temporary snapshot, when
// it is still on the machine, is removed first, so the machine can be backed up again at once. Afterwards
// no job is current. When there is something to record but the database takes no writes, it throws before
// anything is said or done, so that the next attempt starts afresh.
constexpr const char* cInterruptedInfo = "Interrupted: the worker stopped during the job";

void RecoverInterruptedJobs();
