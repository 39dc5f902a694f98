/*
 * Reads and writes BackupArchive rows (one per backup run) and their BackupArchiveDetails lines
 * (keyed by archive ID and line ID) through the process's connection from AppDB. Sizes are stored
 * as decimal text and read back through ReadSize, so a damaged value becomes 0 with a log line
 * instead of an error. Single-row updates go through UpdateArchiveRow, which logs when no row
 * matched. Identifiers taken from SQLite's 64-bit row ids are checked against the range of int
 * before use. ValidateBackupArchive combines the record, its detail lines and checks on the disk
 * into one verdict.
 */
#include "db/AppDBArchive.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"

#include <limits>
#include <sqlite3.h>

namespace TAppDB {

namespace {

// The order fixes the column indices BARecordforArchiveID reads (ID is 0, CompressedSize is 19); a
// column moved here must be moved there too.
const char* const cArchiveColumns =
    "\"ID\", \"BackupDateTime\", \"VMID\", \"ScheduleID\", \"Type\", \"Status\", \"Volume\", \"TotalSize\", "
    "\"ProcessedSize\", \"SourcePath\", \"TargetPath\", \"Duration\", \"Info\", \"ProcessingFile\", "
    "\"FileSize\", "
    "\"FileCount\", \"HashCalc\", \"ZipFileName\", \"Compressed\", \"CompressedSize\"";

std::string Id(int id) {
    return std::to_string(id);
}

// A size that is not a decimal number is logged and read as 0, so one damaged row stops nothing.
uint64_t ReadSize(const std::string& sText, const char* sColumn, int id) {
    unsigned long long v = 0;
    if (TryStrToUInt64(sText, v))
        return v;
    WriteTextLogLine("Unreadable " + std::string(sColumn) + " \"" + sText + "\" of archive " + Id(id) +
                     ", read as 0.");
    return 0;
}

// Runs an update of one archive row; false (after the missing-row line) when the row is not there.
bool UpdateArchiveRow(TSqlStatement& q, const std::string& sMissing) {
    q.Execute();
    // No changed row is taken to mean that no row has that key.
    if (q.Changes() > 0)
        return true;
    WriteTextLogLine(sMissing);
    return false;
}

std::string SummaryMissing(int id, const char* sWhere) {
    return "Unable to find Summary ID for " + Id(id) + " in " + sWhere;
}

std::string ArchiveMissing(int id, const char* sWhere) {
    return "Unable to find Backup Archive " + Id(id) + " in " + sWhere;
}

// The name without its last extension: "a.b.vmx" gives "a.b", and a name with no dot comes back
// whole.
std::string BaseName(const std::string& sFileName) {
    const std::string name = ExtractFileName(sFileName);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool HasVmxExtension(const std::string& sFileName) {
    const std::string name = ExtractFileName(sFileName);
    const auto dot = name.rfind('.');
    // The extension is compared in lower case, so "Disk.VMX" counts as well.
    return dot != std::string::npos && LowerCase(name.substr(dot)) == ".vmx";
}

} // namespace

int WholeSecondsBetween(TDateTime dtStart, TDateTime dtEnd) {
    // Integer division truncates: 2999 ms between the two times gives 2 seconds.
    return static_cast<int>((dtEnd.ms - dtStart.ms) / 1000);
}

// Returns the new row's ID, or -1 when the vmx is not known or the new ID does not fit an int;
// SourcePath gets the vmx file's folder, and TotalSize is stored as decimal text.
int AddBackupArchive(const std::string& sVmx, int ScheduleID, TBackupStatus eStatus,
                     const std::string& sTargetVolume, const std::string& sTargetPath, int eJobType,
                     uint64_t iTotalSize, TDateTime startDate) {
    const int vmid = VMIDforVirtualMachineVmx(sVmx);
    if (vmid <= 0) {
        WriteTextLogLine("Unable to find ID for " + sVmx + " in AddBackupArchive");
        return -1;
    }
    WriteTextLogLine("Adding backup archive for VMID = " + Id(vmid) + " in AddBackupArchive");
    WriteTextLogLine("Total Size = " + humanReadableFileSize(iTotalSize));
    TSqlStatement q(Connection(),
                    "INSERT INTO \"BackupArchive\" (\"BackupDateTime\", \"VMID\", \"ScheduleID\", "
                    "\"Status\", \"Volume\", \"SourcePath\", \"TargetPath\", \"Type\", \"TotalSize\") "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    q.Bind(1, DateTimeToISO(startDate))
        .Bind(2, vmid)
        .Bind(3, ScheduleID)
        .Bind(4, eStatus)
        .Bind(5, sTargetVolume)
        .Bind(6, ExtractFilePath(sVmx))
        .Bind(7, sTargetPath)
        .Bind(8, eJobType)
        .Bind(9, std::to_string(iTotalSize))
        .Execute();
    // The row this connection just inserted, whatever the other program appends meanwhile.
    const int64_t rowid = sqlite3_last_insert_rowid(Connection());
    if (rowid > std::numeric_limits<int>::max()) {
        // Beyond the range of an identifier it would wrap and name another archive: the row goes again.
        TSqlStatement undo(Connection(), "DELETE FROM \"BackupArchive\" WHERE \"ID\" = ?1");
        undo.Bind(1, rowid).Execute();
        WriteTextLogLine("The new archive's ID " + std::to_string(rowid) +
                         " is out of range, the archive is not recorded in AddBackupArchive");
        return -1;
    }
    const int id = static_cast<int>(rowid);
    WriteTextLogLine("New Summary ID = " + Id(id) + " in AddBackupArchive");
    return id;
}

void UpdateBackupArchive(int ArchiveID, TBackupStatus eStatus, TDateTime dtStart, const std::string& sInfo) {
    TSqlStatement q(
        Connection(),
        "UPDATE \"BackupArchive\" SET \"Status\" = ?2, \"Duration\" = ?3, \"Info\" = ?4 WHERE \"ID\" = ?1");
    // Duration is the whole seconds from dtStart until now, so the call belongs at the end of the
    // run.
    q.Bind(1, ArchiveID).Bind(2, eStatus).Bind(3, WholeSecondsBetween(dtStart, Now())).Bind(4, sInfo);
    // The debug line is written only when the row was found and debug logging is on.
    if (UpdateArchiveRow(q, SummaryMissing(ArchiveID, "UpdateBackupArchive")) && bDebugLogging)
        WriteTextLogLine("Updating Summary ID " + Id(ArchiveID) + "status" + Id(eStatus) + " " + sInfo +
                         " in UpdateBackupArchive");
}

void SetBackupArchiveState(int ArchiveID, TBackupStatus eStatus, const std::string& sInfo) {
    TSqlStatement q(Connection(),
                    "UPDATE \"BackupArchive\" SET \"Status\" = ?2, \"Info\" = ?3 WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID).Bind(2, eStatus).Bind(3, sInfo);
    UpdateArchiveRow(q, SummaryMissing(ArchiveID, "SetBackupArchiveState"));
}

void UpdateBackupArchiveTotalSize(int ArchiveID, uint64_t iTotalSize) {
    TSqlStatement q(Connection(), "UPDATE \"BackupArchive\" SET \"TotalSize\" = ?2 WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID).Bind(2, std::to_string(iTotalSize));
    UpdateArchiveRow(q, SummaryMissing(ArchiveID, "UpdateBackupArchiveTotalSize"));
}

void BackupArchiveZeroRunningTotals(int ArchiveID) {
    // The sizes are reset to the text '0', the form ReadSize reads back.
    TSqlStatement q(Connection(),
                    "UPDATE \"BackupArchive\" SET \"ProcessedSize\" = '0', \"ProcessingFile\" = '', "
                    "\"FileSize\" = '0' WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID);
    UpdateArchiveRow(q, SummaryMissing(ArchiveID, "BackupArchiveZeroRunningTotals"));
}

void AddFileToArchiveDetails(int ArchiveID, int ID, const std::string& sFileName, uint64_t iFileSize,
                             const std::string& Hash) {
    // Line ID 0 is refused with a log line, and nothing is written.
    if (ID == 0) {
        WriteTextLogLine("Error: adding file " + sFileName + " to the archive database.");
        return;
    }
    // Without a hash the line is inserted with no HashType or Hash value; with one, HashType is 1,
    // as UpdateArchiveDetailsDigest sets it.
    if (Hash.empty()) {
        TSqlStatement q(Connection(),
                        "INSERT INTO \"BackupArchiveDetails\" (\"BackupArchiveID\", \"ID\", \"FileName\", "
                        "\"FileSize\") VALUES (?1, ?2, ?3, ?4)",
                        TSqlStatement::suReused);
        q.Bind(1, ArchiveID).Bind(2, ID).Bind(3, sFileName).Bind(4, std::to_string(iFileSize)).Execute();
        return;
    }
    TSqlStatement q(Connection(),
                    "INSERT INTO \"BackupArchiveDetails\" (\"BackupArchiveID\", \"ID\", \"FileName\", "
                    "\"FileSize\", \"HashType\", \"Hash\") VALUES (?1, ?2, ?3, ?4, 1, ?5)");
    q.Bind(1, ArchiveID)
        .Bind(2, ID)
        .Bind(3, sFileName)
        .Bind(4, std::to_string(iFileSize))
        .Bind(5, Hash)
        .Execute();
}

void UpdateArchiveDetailsDigest(int ArchiveID, int ID, uint64_t iFileSize, const std::string& Hash) {
    // Sets the size and digest of a line written earlier, with HashType 1, the value
    // AddFileToArchiveDetails uses for a hashed line.
    TSqlStatement q(Connection(),
                    "UPDATE \"BackupArchiveDetails\" SET \"FileSize\" = ?3, \"HashType\" = 1, \"Hash\" = ?4 "
                    "WHERE \"BackupArchiveID\" = ?1 AND \"ID\" = ?2",
                    TSqlStatement::suReused);
    q.Bind(1, ArchiveID).Bind(2, ID).Bind(3, std::to_string(iFileSize)).Bind(4, Hash);
    UpdateArchiveRow(q, "Unable to find details line " + Id(ArchiveID) + "," + Id(ID) +
                            " in UpdateArchiveDetailsDigest");
}

// Sets the current file and its size, adds 1 to FileCount when bIncrement is set and 0 otherwise,
// and returns the new count; returns 0 when the archive row is missing.
int UpdateBackupArchiveProcessingFile(int ArchiveID, const std::string& ProcessingFile, uint64_t iFileSize,
                                      bool bIncrement) {
    TSqlStatement q(Connection(),
                    "UPDATE \"BackupArchive\" SET \"ProcessingFile\" = ?2, \"FileSize\" = ?3, "
                    "\"FileCount\" = \"FileCount\" + ?4 WHERE \"ID\" = ?1 RETURNING \"FileCount\"",
                    TSqlStatement::suReused);
    q.Bind(1, ArchiveID)
        .Bind(2, ProcessingFile)
        .Bind(3, std::to_string(iFileSize))
        .Bind(4, bIncrement ? 1 : 0);
    // The RETURNING row comes back from the first Step; no row means no archive has that ID.
    if (!q.Step()) {
        WriteTextLogLine(SummaryMissing(ArchiveID, "UpdateBackupArchiveProcessingFile"));
        return 0;
    }
    const int count = static_cast<int>(q.Int(0));
    q.Execute();
    if (bDebugLogging)
        WriteTextLogLine("Updating Summary ID " + Id(ArchiveID) + " file " + ProcessingFile + " Size " +
                         std::to_string(iFileSize) + " in UpdateBackupArchiveProcessingFile");
    return count;
}

// Moves the current file's size into the running total: FileSize "4096" with ProcessedSize "10000"
// leaves ProcessedSize "14096", ProcessingFile empty and FileSize "0".
void IncrementBackupArchiveProcessedSize(int ArchiveID) {
    TSqlStatement q(Connection(), "SELECT \"FileSize\" FROM \"BackupArchive\" WHERE \"ID\" = ?1",
                    TSqlStatement::suReused);
    q.Bind(1, ArchiveID);
    if (!q.Step()) {
        WriteTextLogLine(SummaryMissing(ArchiveID, "UpdateBackupArchiveProcessedSize"));
        return;
    }
    const uint64_t size = ReadSize(q.Text(0), "FileSize", ArchiveID);
    // The read statement is reset before AddToBackupArchiveProcessedSize runs its own statements
    // on the same connection.
    q.Reset();
    AddToBackupArchiveProcessedSize(ArchiveID, size, "", 0);
}

// Adds iFileSize to the stored ProcessedSize by reading it and writing the sum back, and sets the
// current file and its size in the same update; a missing row is logged and left alone.
void AddToBackupArchiveProcessedSize(int ArchiveID, uint64_t iFileSize, const std::string& ProcessingFile,
                                     uint64_t iProcessingSize) {
    uint64_t processed = 0;
    {
        TSqlStatement q(Connection(), "SELECT \"ProcessedSize\" FROM \"BackupArchive\" WHERE \"ID\" = ?1",
                        TSqlStatement::suReused);
        q.Bind(1, ArchiveID);
        if (!q.Step()) {
            WriteTextLogLine(SummaryMissing(ArchiveID, "UpdateBackupArchiveProcessedSize"));
            return;
        }
        processed = ReadSize(q.Text(0), "ProcessedSize", ArchiveID) + iFileSize;
    }
    TSqlStatement u(Connection(),
                    "UPDATE \"BackupArchive\" SET \"ProcessedSize\" = ?2, \"ProcessingFile\" = ?3, "
                    "\"FileSize\" = ?4 WHERE \"ID\" = ?1",
                    TSqlStatement::suReused);
    u.Bind(1, ArchiveID).Bind(2, std::to_string(processed)).Bind(3, ProcessingFile);
    u.Bind(4, std::to_string(iProcessingSize)).Execute();
    if (bDebugLogging)
        WriteTextLogLine("Updating Summary ID " + Id(ArchiveID) + " Size " + std::to_string(processed) +
                         " in UpdateBackupArchiveProcessedSize");
}

// True when a row with that ID exists, whatever its state or Deleted flag.
bool ArchiveExists(int ArchiveID) {
    TSqlStatement q(Connection(), "SELECT 1 FROM \"BackupArchive\" WHERE \"ID\" = ?1");
    return q.Bind(1, ArchiveID).Step();
}

// A missing row is logged and gives a record left at its defaults; sizes go through ReadSize, so
// damaged text reads as 0.
TBackupArchiveRecord BARecordforArchiveID(int ArchiveID) {
    TSqlStatement q(
        Connection(),
        ("SELECT " + std::string(cArchiveColumns) + " FROM \"BackupArchive\" WHERE \"ID\" = ?1").c_str());
    q.Bind(1, ArchiveID);
    TBackupArchiveRecord r;
    if (!q.Step()) {
        WriteTextLogLine(SummaryMissing(ArchiveID, "BackupLocationforArchiveID"));
        return r;
    }
    r.ID = static_cast<int>(q.Int(0));
    r.BackupDateTime = q.Text(1);
    r.VMID = static_cast<int>(q.Int(2));
    r.ScheduleID = static_cast<int>(q.Int(3));
    r.iType = static_cast<int>(q.Int(4));
    r.Status = static_cast<int>(q.Int(5));
    r.Volume = q.Text(6);
    r.TotalSize = ReadSize(q.Text(7), "TotalSize", r.ID);
    r.ProcessedSize = ReadSize(q.Text(8), "ProcessedSize", r.ID);
    r.SourcePath = q.Text(9);
    r.TargetPath = q.Text(10);
    r.Duration = static_cast<int>(q.Int(11));
    r.Info = q.Text(12);
    r.ProcessingFile = q.Text(13);
    r.FileSize = ReadSize(q.Text(14), "FileSize", r.ID);
    r.FileCount = static_cast<int>(q.Int(15));
    r.HashCalc = static_cast<int>(q.Int(16));
    r.ZipFileName = q.Text(17);
    // Only "Y" means compressed, the value BooleanToString writes for true.
    r.bCompressed = q.Text(18) == "Y";
    r.CompressedSize = ReadSize(q.Text(19), "CompressedSize", r.ID);
    return r;
}

std::string BACommentforArchiveID(int ArchiveID) {
    TSqlStatement q(Connection(), "SELECT \"Comment\" FROM \"BackupArchive\" WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID);
    if (q.Step())
        return q.Text(0);
    // A missing row is logged and gives an empty text, the same as an empty comment.
    WriteTextLogLine("Unable to find ID for " + Id(ArchiveID) + " in BACommentforArchiveID");
    return {};
}

void updateBackupArchiveComments(int ArchiveID, const std::string& Comments) {
    TSqlStatement q(Connection(), "UPDATE \"BackupArchive\" SET \"Comment\" = ?2 WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID).Bind(2, Comments);
    UpdateArchiveRow(q, ArchiveMissing(ArchiveID, "updateBackupArchiveComments"));
}

void updateBackupArchiveCompressState(int ArchiveID, const std::string& sZipFileName, bool bCompressed,
                                      uint64_t iCompressedSize) {
    TSqlStatement q(Connection(), "UPDATE \"BackupArchive\" SET \"Compressed\" = ?2, \"ZipFileName\" = ?3, "
                                  "\"CompressedSize\" = ?4 WHERE \"ID\" = ?1");
    // The flag is stored as "Y" or "N", the form BARecordforArchiveID reads back.
    q.Bind(1, ArchiveID)
        .Bind(2, BooleanToString(bCompressed))
        .Bind(3, sZipFileName)
        .Bind(4, std::to_string(iCompressedSize));
    UpdateArchiveRow(q, ArchiveMissing(ArchiveID, "updateBackupArchiveCompressState"));
}

namespace {

// The archive identifiers a query gives in its first column; one out of the range of an identifier would
// wrap and name another archive, so it is logged and passed over.
std::vector<int> ArchiveIDs(TSqlStatement& q, const char* sWhere) {
    std::vector<int> ids;
    while (q.Step()) {
        const int64_t id = q.Int(0);
        // An ID of 0 or below is logged and passed over as well.
        if (id > 0 && id <= std::numeric_limits<int>::max())
            ids.push_back(static_cast<int>(id));
        else
            WriteTextLogLine("The archive ID " + std::to_string(id) + " is out of range in " + sWhere);
    }
    return ids;
}

} // namespace

// Runs in the Running or Processing state and not flagged Deleted, in ascending ID order.
std::vector<int> UnfinishedArchiveIDs() {
    TSqlStatement q(Connection(), "SELECT \"ID\" FROM \"BackupArchive\" WHERE \"Status\" IN (?1, ?2) AND "
                                  "\"Deleted\" = 'N' ORDER BY \"ID\"");
    q.Bind(1, bsRunning).Bind(2, bsProcessing);
    return ArchiveIDs(q, "UnfinishedArchiveIDs");
}

// Archives in the bsDeleted state whose rows are not yet flagged Deleted.
std::vector<int> ArchiveIDsBeingRemoved() {
    TSqlStatement q(Connection(), "SELECT \"ID\" FROM \"BackupArchive\" WHERE \"Status\" = ?1 AND "
                                  "\"Deleted\" = 'N' ORDER BY \"ID\"");
    q.Bind(1, bsDeleted);
    return ArchiveIDs(q, "ArchiveIDsBeingRemoved");
}

// Candidates for rotation are rows not flagged Deleted that have this target path or the same VM
// and job type, oldest ID first.
std::vector<int> ArchiveIDsForRotation(int VMID, int iType, const std::string& sTargetPath) {
    TSqlStatement q(Connection(),
                    "SELECT \"ID\" FROM \"BackupArchive\" WHERE \"Deleted\" = 'N' AND "
                    "(\"TargetPath\" = ?1 OR (\"VMID\" = ?2 AND \"Type\" = ?3)) ORDER BY \"ID\"");
    q.Bind(1, sTargetPath).Bind(2, VMID).Bind(3, iType);
    return ArchiveIDs(q, "ArchiveIDsForRotation");
}

// A value beyond the connection's bounds gives no path, as does a missing row; any other database
// error is passed on.
std::optional<std::string> ArchiveTargetPathWithinBound(int ArchiveID) {
    try {
        TSqlStatement q(Connection(), "SELECT \"TargetPath\" FROM \"BackupArchive\" WHERE \"ID\" = ?1");
        q.Bind(1, ArchiveID);
        if (q.Step())
            return q.Text(0);
    } catch (const EDatabaseError& e) {
        if (!e.IsValuePastBound())
            throw;
    }
    return std::nullopt;
}

int findArchiveIDforVMIDandStartTime(int VMID, TDateTime startDate) {
    TSqlStatement q(Connection(), "SELECT \"ID\" FROM \"BackupArchive\" WHERE \"VMID\" = ?1 AND "
                                  "\"BackupDateTime\" = ?2 ORDER BY \"ID\" LIMIT 1");
    // DateTimeToISO gives the same form AddBackupArchive stores, so a run is found by its start
    // time; with duplicates the lowest ID wins, and none gives -1.
    q.Bind(1, VMID).Bind(2, DateTimeToISO(startDate));
    return q.Step() ? static_cast<int>(q.Int(0)) : -1;
}

int findArchiveIDforTargetPath(const std::string& sTargetPath) {
    TSqlStatement q(Connection(),
                    "SELECT \"ID\" FROM \"BackupArchive\" WHERE \"TargetPath\" = ?1 ORDER BY \"ID\" LIMIT 1");
    // The delimiter is added to the path before the lookup, so only a TargetPath stored with a
    // trailing delimiter matches.
    q.Bind(1, IncludeTrailingPathDelimiter(sTargetPath));
    return q.Step() ? static_cast<int>(q.Int(0)) : -1;
}

std::string ShortTvxFromVmx(const std::string& sVmxFileName) {
    // "/vm/Disk.vmx" gives "Disk.tvx".
    return BaseName(sVmxFileName) + ".tvx";
}

// Runs that finished with data are checked on the disk; Running, Processing and Deleted pass
// without a check; Failed shows its Info; anything else, or Failed without Info, gets the generic
// text.
TArchiveValid ValidateBackupArchive(int ArchiveID) {
    TArchiveValid v;
    const TBackupArchiveRecord r = BARecordforArchiveID(ArchiveID);
    switch (r.Status) {
    case bsSuccess:
    case bsRestored:
    case bsImported:
    case bsCompressed:
    case bsDecompressed: {
        if (r.TargetPath.empty()) {
            v.Warning = "No target path was stored for the backup.";
            return v;
        }
        if (!DirectoryExists(r.Volume)) {
            v.Warning = "Unable to open backup archive at: " + r.Volume + " Is your disk mounted?";
            return v;
        }
        if (!DirectoryExists(r.TargetPath)) {
            v.Warning = "Unable to open backup archive at: " + r.TargetPath +
                        " Your backup might have been deleted "
                        "or moved.";
            return v;
        }
        v.err = false;
        // A compressed archive passes once its folder exists: its detail lines are not looked for
        // one by one.
        if (r.bCompressed)
            return v;
        const std::string folder = IncludeTrailingPathDelimiter(r.TargetPath);
        for (const TBackupArchiveDetailRecord& line : BackupArchiveDetailsList(ArchiveID)) {
            // A .vmx line is looked for under its .tvx name; every missing file is logged, and
            // Warning keeps the last one.
            const std::string name =
                HasVmxExtension(line.FileName) ? ShortTvxFromVmx(line.FileName) : line.FileName;
            if (FileExists(folder + name))
                continue;
            WriteTextLogLine("Error - File not found: " + name + " while validating archive " +
                             Id(ArchiveID) + ".");
            v.err = true;
            v.Warning = "Error - file not found: " + name + " in your archive.";
        }
        return v;
    }
    case bsFailed:
        if (!r.Info.empty()) {
            v.Warning = r.Info;
            return v;
        }
        break;
    case bsRunning:
    case bsProcessing:
    case bsDeleted:
        v.err = false;
        return v;
    default:
        break;
    }
    v.Warning = "An unknown error ocurred, please contact support.";
    return v;
}

void markBackupArchiveDeleted(int ArchiveID) {
    // Only the Deleted flag is set; the row stays and is still found by ArchiveExists.
    TSqlStatement q(Connection(), "UPDATE \"BackupArchive\" SET \"Deleted\" = 'Y' WHERE \"ID\" = ?1");
    q.Bind(1, ArchiveID);
    UpdateArchiveRow(q, ArchiveMissing(ArchiveID, "markBackupArchiveDeleted"));
}

void markBackupArchiveDetailsDeleted(int ArchiveID, int LineID) {
    TSqlStatement q(Connection(), "UPDATE \"BackupArchiveDetails\" SET \"Deleted\" = 'Y' WHERE "
                                  "\"BackupArchiveID\" = ?1 AND \"ID\" = ?2");
    q.Bind(1, ArchiveID).Bind(2, LineID);
    UpdateArchiveRow(q, "Unable to find details line " + Id(ArchiveID) + "," + Id(LineID) +
                            " in markBackupArchiveDetailsDeleted");
}

TBackupArchiveDetailList BackupArchiveDetailsList(int ArchiveID) {
    TSqlStatement q(Connection(), "SELECT \"ID\", \"FileName\", \"FileSize\", \"HashType\", \"Hash\" FROM "
                                  "\"BackupArchiveDetails\" WHERE \"BackupArchiveID\" = ?1 ORDER BY \"ID\"");
    q.Bind(1, ArchiveID);
    TBackupArchiveDetailList list;
    // Lines run 1, 2, 3, ...; the list ends at the first missing number.
    while (q.Step() && q.Int(0) == static_cast<int64_t>(list.size()) + 1)
        list.push_back({ArchiveID, static_cast<int>(q.Int(0)), q.Text(1),
                        ReadSize(q.Text(2), "FileSize", ArchiveID), static_cast<int>(q.Int(3)), q.Text(4)});
    return list;
}

} // namespace TAppDB
