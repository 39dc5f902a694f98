#pragma once

#include "db/JobStatus.h"
#include "types/SharedTypes.h"
#include "util/DateTime.h"

#include <string>

// The single System row: the desktop user, the running job, the last backup's summary, the identifier
// counters and the default target. Writers change nothing and readers return their defaults when the row
// is missing.
namespace TAppDB {

// Nothing when UserID is empty.
void SystemSetUserID(const std::string& UserID, const std::string& Group, const std::string& FullName);
std::string SystemGetUserID();

// The start time is now (local, with "Z") while active, else empty; the progress is left alone.
void updateCurrentJob(bool bActive, int ArchiveID, const std::string& sVmx, TJobType eJobType);
void updateCurrentJobProgress(int iProgress);
TJobStatus readCurrentJob();

void updateLastBackupStatus(bool bJobOK, TDateTime dJobTime, const std::string& sJobName);
TLastJob readLastBackupStatus();

// Nothing when ID is -1.
void setLastScheduleID(int ID);
void setLastJobID(int ID);
int readLastScheduleID();
int readLastJobID();

void setDefaultTarget(const std::string& sTarget);
std::string readDefaultTarget();

} // namespace TAppDB
