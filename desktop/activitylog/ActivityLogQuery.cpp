#include "desktop/activitylog/ActivityLogQuery.h"

#include "db/AppDB.h"
#include "desktop/widgets/ShownDateTime.h"
#include "util/DateTime.h"

namespace {

// The listing's fixed text, lines as they stand, then the level filter; the window reads it page by page,
// by identifier, which takes the two parameters at the end.
const std::string cSelect =
    "SELECT LOG.BackupDateTime as LogDate, "
    "VM.Name as Name, "
    "PROC.Description as Process, "
    "ST.Description as Status, "
    "LOG.Description as Description, "
    "LOG.ID as ID "
    "FROM Log LOG, VirtualMachines VM, BackupProcess PROC, BackupStatus ST "
    "WHERE (LOG.VMID = VM.VMID) and (LOG.Process = PROC.ID) and (LOG.Status = ST.ID) ";
const std::string cSummaryOnly = "and (LOG.LEVEL = 0)";
const std::string cPage = " and (LOG.ID < ?1) ORDER BY LOG.ID DESC LIMIT ?2";

std::string QueryText(int eLevel) {
    return cSelect + (eLevel == allDetails ? "" : cSummaryOnly) + cPage;
}

} // namespace

std::vector<TActivityLogRow> ReadActivityLogPage(int eLevel, int64_t iBeforeID, int iLimit) {
    TSqlStatement q(TAppDB::Connection(), QueryText(eLevel).c_str());
    q.Bind(1, iBeforeID).Bind(2, iLimit);
    std::vector<TActivityLogRow> rows;
    while (q.Step())
        rows.push_back({q.Int(5), q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4)});
    return rows;
}

std::string ActivityLogDateText(const std::string& sLogDate) {
    const std::optional<TDateTime> time = ISOToDateTime(sLogDate);
    return time ? ShortDateLongTime(*time) : sLogDate;
}

std::string ActivityLogActivityText(const TActivityLogRow& row) {
    return row.sStatus + " " + row.sProcess + " " + row.sDescription;
}
