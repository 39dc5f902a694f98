#pragma once

#include "util/DateTime.h"
#include "util/FileIoSeam.h"
#include "worker/jobrecord/JobWorker.h"

#include <string>

// The folder tree of a backup disk: "<volume>/Tolvane/Archive/<host>/<machine>/<type>/" then either the
// schedule and its rotation slot or, for on-demand backups, a time stamp. The worker never creates
// "Tolvane/Archive" itself: a disk without it is not a backup target.

// Chooses and makes the archive folder and writes the machine folder's files; fills sTargetVolumeName,
// sTarget, sTargetJobBase and JobRotation. An on-demand archive always gets a new folder of its own, named
// for the next free second. When the machine folder's files cannot be written, sTarget stays empty and
// sFailure says why (a backup on a disk that cannot take them would not be whole). pSeam replaces their
// writes (tests only).
TjobWorker setupBackupLocation(TjobWorker job, std::string& sFailure, const TFileIoSeam* pSeam = nullptr);
// The on-demand archive folder in sTypeFolder named for the second of now or, when that name is taken (a
// folder, a link or anything at it, or an archive row, deleted or not, naming it), for the next free
// second: two archives in one folder would delete each other's files. Made exclusively; empty when none
// could be made.
std::string ClaimOnDemandFolder(const std::string& sTypeFolder, TDateTime now);
// Now, or the time given, as yyyymmddhhnnss.
std::string DateTimeTag();
std::string DateTimeTag(TDateTime dt);
// The host identifier script's output without line feeds; empty when it is missing, untrusted or silent.
std::string getHostID();
std::string getHostIDLastSegment();
// The next rotation slot of a scheduled job, stored at once in its Jobs row; 0 for other jobs.
int currentJobRotation(const TjobWorker& job);
// A number with leading zeros up to the width, never cut.
std::string PadNumber(int iValue, size_t iWidth);
