/*
 * Reads the BackupStatus table through the shared connection: either one row found by its
 * identifier, or every description in identifier order.
 */
#include "db/AppDBBackupStatus.h"

#include "db/AppDB.h"
#include "log/LogWriter.h"

namespace TAppDB {

TBackupStatusRecord StatusRecordByID(int ID) {
    TSqlStatement q(Connection(), "SELECT \"ID\", \"Description\" FROM \"BackupStatus\" WHERE \"ID\" = ?1");
    q.Bind(1, ID);
    if (q.Step())
        return TBackupStatusRecord{static_cast<int>(q.Int(0)), q.Text(1)};
    WriteTextLogLine("Unable to find ID for " + std::to_string(ID) + " in StatusRecordByID");
    // With no row, a default-constructed record goes back after the log line.
    return {};
}

std::vector<std::string> StatusDescriptions() {
    TSqlStatement q(Connection(), "SELECT \"Description\" FROM \"BackupStatus\" ORDER BY \"ID\"");
    std::vector<std::string> descriptions;
    // An empty table gives an empty vector.
    while (q.Step())
        descriptions.push_back(q.Text(0));
    return descriptions;
}

} // namespace TAppDB
