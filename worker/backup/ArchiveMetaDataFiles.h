#pragma once

#include "db/StatusCodes.h"
#include "util/DateTime.h"
#include "util/FileIoSeam.h"
#include "worker/jobrecord/JobWorker.h"

#include <string>

// The small files of the archive tree: "vminfo.metadata" and the ".hint" file in each machine's folder,
// "schedule.metadata" in each schedule's folder.

// The machine's name without the characters a file name cannot carry, + ".hint".
std::string HintFileName(const std::string& sName);

// Each writer answers why a file could not be written, as the job records it; empty when every file was
// written or there was nothing to write. A file that could not be written keeps its old contents, and
// nothing of the attempt is left. pSeam replaces the writes (tests only).

// "vminfo.metadata" and the ".hint" file in the machine folder.
[[nodiscard]] std::string createVirtualMachineMetaData(const std::string& sVmFolder, int VMID,
                                                       const TFileIoSeam* pSeam = nullptr);

// How the run that "schedule.metadata" describes ends: written before the end is recorded, so that a file
// that cannot be written still fails the run, it gives the Jobs row as the end will leave it.
struct TScheduleRunEnd {
    TBackupStatus eStatus = bsFailed;
    TDateTime dtFinished;
};
// "schedule.metadata" in the schedule folder of a scheduled backup.
[[nodiscard]] std::string createScheduleMetaData(const TjobWorker& job, const TScheduleRunEnd& end,
                                                 const TFileIoSeam* pSeam = nullptr);
