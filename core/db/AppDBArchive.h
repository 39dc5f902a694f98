#pragma once

#include "db/BackupArchiveRecord.h"
#include "db/StatusCodes.h"
#include "util/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The archive rows and their file rows, with the running counters the desktop application follows. A
// missing row never raises: the operation logs one line and answers -1, 0, empty or a record with ID -1.
namespace TAppDB {

// The identifier of the row just added, -1 when the machine is unknown.
int AddBackupArchive(const std::string& sVmx, int ScheduleID, TBackupStatus eStatus,
                     const std::string& sTargetVolume, const std::string& sTargetPath, int eJobType,
                     uint64_t iTotalSize, TDateTime startDate);
// Status, information and the duration from dtStart until now.
void UpdateBackupArchive(int ArchiveID, TBackupStatus eStatus, TDateTime dtStart, const std::string& sInfo);
// Status and information alone, the duration kept: for an archive whose row no job's end describes.
void SetBackupArchiveState(int ArchiveID, TBackupStatus eStatus, const std::string& sInfo);
void UpdateBackupArchiveTotalSize(int ArchiveID, uint64_t iTotalSize);
void BackupArchiveZeroRunningTotals(int ArchiveID);
void AddFileToArchiveDetails(int ArchiveID, int ID, const std::string& sFileName, uint64_t iFileSize,
                             const std::string& Hash);
// The size and MD5 digest of a file row's file once its copy is whole; until then the row has none.
void UpdateArchiveDetailsDigest(int ArchiveID, int ID, uint64_t iFileSize, const std::string& Hash);
int UpdateBackupArchiveProcessingFile(int ArchiveID, const std::string& ProcessingFile, uint64_t iFileSize,
                                      bool bIncrement);
// Adds the size of the file being processed (its FileSize column) to the processed size and clears it.
void IncrementBackupArchiveProcessedSize(int ArchiveID);
// Adds a finished file's own size to the processed size and names the file now being processed (empty,
// with size 0, for none): files copied side by side each add their own size.
void AddToBackupArchiveProcessedSize(int ArchiveID, uint64_t iFileSize, const std::string& ProcessingFile,
                                     uint64_t iProcessingSize);
TBackupArchiveRecord BARecordforArchiveID(int ArchiveID);
// Whether the row is there, without reading its values and without a log line.
bool ArchiveExists(int ArchiveID);
std::string BACommentforArchiveID(int ArchiveID);
void updateBackupArchiveComments(int ArchiveID, const std::string& Comments);
void updateBackupArchiveCompressState(int ArchiveID, const std::string& sZipFileName, bool bCompressed,
                                      uint64_t iCompressedSize);
// Every archive not marked deleted that may lie in a rotation slot's folder, oldest first: those of the
// slot's machine and schedule type, however their rows spell their folders, and any in this exact folder.
// Which of them lie in the slot's folder itself is for the caller to tell; a slot holds one, but an earlier
// release could leave two in it.
std::vector<int> ArchiveIDsForRotation(int VMID, int iType, const std::string& sTargetPath);
// The folder the row names; nothing when the row is gone or its text is past the bound on what is read,
// which no folder's path comes near.
std::optional<std::string> ArchiveTargetPathWithinBound(int ArchiveID);
// The archives, not deleted, that a job still marks as being made or worked on (status 3 or 4).
std::vector<int> UnfinishedArchiveIDs();
// The archives whose removal was cut short: their row says deleted (status 5) but they are not marked so.
std::vector<int> ArchiveIDsBeingRemoved();
// An archive of the machine that began at exactly this time (two archives may begin within one second).
int findArchiveIDforVMIDandStartTime(int VMID, TDateTime startDate);
// Any archive, deleted or not, recorded in this folder: an archive's folder is its own for good.
int findArchiveIDforTargetPath(const std::string& sTargetPath);
std::string ShortTvxFromVmx(const std::string& sVmxFileName);
TArchiveValid ValidateBackupArchive(int ArchiveID);
void markBackupArchiveDeleted(int ArchiveID);
void markBackupArchiveDetailsDeleted(int ArchiveID, int LineID);
TBackupArchiveDetailList BackupArchiveDetailsList(int ArchiveID);

// Whole seconds from dtStart to dtEnd.
int WholeSecondsBetween(TDateTime dtStart, TDateTime dtEnd);

} // namespace TAppDB
