/*
 * Keeps the chosen backup volumes in BackupTargets, one row each, looked up by the exact text of
 * their mount point. Adding a mount point that is already stored updates that row's details in
 * place instead of inserting a second row. A target added while the table is empty is also passed
 * to setDefaultTarget. Removing deletes the row TargetRowID finds and nothing else. Reads give the
 * mount points in ID order, or one full TMountRecord.
 */
#include "db/AppDBBackupTargets.h"

#include "db/AppDB.h"
#include "db/AppDBSystem.h"
#include "db/SqlStatement.h"
#include "log/LogWriter.h"

#include <cstdint>

namespace {

// The row of a mount point (the first, should there be more); -1 when there is none.
int64_t TargetRowID(const std::string& sMountPoint) {
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"ID\" FROM \"BackupTargets\" WHERE \"mountPoint\" = ?1 ORDER BY \"ID\" LIMIT 1");
    q.Bind(1, sMountPoint);
    // Should a mount point be stored twice, only its lowest ID is seen here, so update and delete
    // touch that row alone.
    return q.Step() ? q.Int(0) : -1;
}

TFileSystemType FileSystemOfColumn(int64_t value) {
    // Any stored number outside 0 to 255 reads as 255; for example, both -1 and 300 come back as
    // 255.
    return (value < 0 || value > 255) ? static_cast<TFileSystemType>(255)
                                      : static_cast<TFileSystemType>(value);
}

// Parameters 1 to 6: every column of a target but its mount point.
TSqlStatement& BindDetails(TSqlStatement& q, const TMountRecord& r) {
    // Each Bind returns the statement, so the chain hands it back for the caller to bind ?7. Flags
    // are stored as the text BooleanToString gives.
    return q.Bind(1, r.NodeName)
        .Bind(2, static_cast<int>(r.fileSystem))
        .Bind(3, r.options)
        .Bind(4, TAppDB::BooleanToString(r.bLocal))
        .Bind(5, TAppDB::BooleanToString(r.bReadOnly))
        .Bind(6, r.unParsed);
}

} // namespace

namespace TAppDB {

TTarget readBackupTargets() {
    TTarget targets;
    TSqlStatement q(Connection(), "SELECT \"mountPoint\" FROM \"BackupTargets\" ORDER BY \"ID\"");
    while (q.Step())
        targets.push_back(q.Text(0));
    return targets;
}

bool hasBackupTargets() {
    // EXISTS stops at the first row instead of counting the whole table.
    TSqlStatement q(Connection(), "SELECT EXISTS (SELECT 1 FROM \"BackupTargets\")");
    return q.Step() && q.Int(0) != 0;
}

TMountRecord MountRecordForMountPoint(const std::string& sFindMountPoint) {
    TMountRecord rec;
    // These are the values for a mount point that is not stored; the other fields stay default.
    rec.bLocal = true;
    rec.bReadOnly = true;
    TSqlStatement q(Connection(),
                    "SELECT \"mountPoint\", \"NodeName\", \"fileSystem\", \"options\", \"local\", "
                    "\"readOnly\", \"unParsed\" FROM \"BackupTargets\" "
                    "WHERE \"mountPoint\" = ?1 ORDER BY \"ID\" DESC LIMIT 1");
    q.Bind(1, sFindMountPoint);
    if (!q.Step())
        return rec;
    rec.mountPoint = q.Text(0);
    rec.NodeName = q.Text(1);
    rec.fileSystem = FileSystemOfColumn(q.Int(2));
    rec.options = q.Text(3);
    // Only the exact text "Y" reads as true; any other text, empty included, reads as false.
    rec.bLocal = q.Text(4) == "Y";
    rec.bReadOnly = q.Text(5) == "Y";
    rec.unParsed = q.Text(6);
    return rec;
}

void addBackupTarget(const TMountRecord& mntItem) {
    // This must be checked before the row is written; checked afterwards, the table would never be
    // empty and no default would be set.
    if (!hasBackupTargets())
        TAppDB::setDefaultTarget(mntItem.mountPoint);
    const int64_t id = TargetRowID(mntItem.mountPoint);
    if (id >= 0) {
        TSqlStatement q(Connection(),
                        "UPDATE \"BackupTargets\" SET \"NodeName\" = ?1, \"fileSystem\" = ?2, "
                        "\"options\" = ?3, \"local\" = ?4, \"readOnly\" = ?5, \"unParsed\" = ?6 "
                        "WHERE \"ID\" = ?7");
        // Here ?7 is the row's ID, while the insert below binds ?7 to the mount point; BindDetails
        // fills 1 to 6 in both.
        BindDetails(q, mntItem).Bind(7, id).Execute();
        WriteTextLogLine("The mountPoint " + mntItem.mountPoint +
                         " is already in our database, updating details.");
        return;
    }
    TSqlStatement q(Connection(), "INSERT INTO \"BackupTargets\" (\"NodeName\", \"fileSystem\", \"options\", "
                                  "\"local\", \"readOnly\", \"unParsed\", \"mountPoint\") "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    BindDetails(q, mntItem).Bind(7, mntItem.mountPoint).Execute();
}

void removeBackupTarget(const TMountRecord& mntItem) {
    const int64_t id = TargetRowID(mntItem.mountPoint);
    // Nothing matches, so the method logs and deletes nothing.
    if (id < 0) {
        WriteTextLogLine("Unable to delete record as could not find mountPoint for " + mntItem.mountPoint +
                         " in removeBackupTarget");
        return;
    }
    TSqlStatement q(Connection(), "DELETE FROM \"BackupTargets\" WHERE \"ID\" = ?1");
    q.Bind(1, id).Execute();
}

} // namespace TAppDB
