#pragma once

#include "db/JobStatus.h"
#include "db/SqlStatement.h"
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
// The job the mark names as far as each of its values can be read: one past the bound on what is read is left
// empty (0 for a number), and its column is named in sPastBound. Progress and cancellation are not read.
TJobStatus readCurrentJobWithinBounds(std::string& sPastBound);
// Throws what a write to the database meets now (another program's lock past the busy time-out, a refused
// schema, a file that takes no writes) and changes nothing: work whose outcome must be recorded starts only
// once it can be.
void CheckTakesWrites();
// Whether the error says that the database takes no writes for now, whatever is written: another program's
// lock, a refused schema, or a read-only or full file. The last two are confirmed by a write
// (CheckTakesWrites), since a table whose numbers ran out says "full" as well, and that is the file's
// content refusing one row, not the database refusing every write.
bool TakesNoWrites(const EDatabaseError& e);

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
