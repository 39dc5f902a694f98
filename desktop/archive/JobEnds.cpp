/*
 * Looks in the activity log for the newest finished-job summary recorded after a known row, and
 * words it as one line.
 */
#include "desktop/archive/JobEnds.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"
#include "db/StatusCodes.h"

int64_t HighestLogID() {
    // COALESCE turns the NULL maximum of an empty log into 0.
    TSqlStatement q(TAppDB::Connection(), "SELECT COALESCE(MAX(\"ID\"), 0) FROM \"Log\"");
    return q.Step() ? q.Int(0) : 0;
}

std::optional<TJobEnd> JobEndAfter(int64_t iAfterLogID) {
    // Left joins keep a log row even when its machine or status is not recorded.
    TSqlStatement q(
        TAppDB::Connection(),
        "SELECT L.\"ID\", VM.\"Name\", ST.\"Description\", L.\"Description\" FROM \"Log\" L "
        "LEFT JOIN \"VirtualMachines\" VM ON VM.\"VMID\" = L.\"VMID\" "
        "LEFT JOIN \"BackupStatus\" ST ON ST.\"ID\" = L.\"Status\" "
        "WHERE L.\"ID\" > ?1 AND L.\"Process\" = ?2 AND L.\"Level\" = ?3 ORDER BY L.\"ID\" DESC LIMIT 1");
    q.Bind(1, iAfterLogID).Bind(2, static_cast<int>(bpFinished)).Bind(3, static_cast<int>(llSummary));
    if (!q.Step())
        return std::nullopt;
    return TJobEnd{q.Int(0), JobEndText(q.Text(1), q.Text(2), q.Text(3))};
}

std::string JobEndText(const std::string& sMachine, const std::string& sStatus, const std::string& sInfo) {
    // Without a machine name the line starts "Job ended: ".
    const std::string head = sMachine.empty() ? "Job ended: " : "Job for " + sMachine + " ended: ";
    if (sStatus.empty())
        return head + sInfo;
    // For example, status "Success" with info "Success" and no machine gives "Job ended: Success".
    if (sInfo.empty() || sInfo == sStatus)
        return head + sStatus;
    return head + sStatus + " - " + sInfo;
}
