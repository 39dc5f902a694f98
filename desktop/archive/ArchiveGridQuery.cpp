/*
 * Reads the archive grid's rows with one fixed SQL statement. It steps through the result and
 * copies each column by position into a TArchiveGridRow.
 */
#include "desktop/archive/ArchiveGridQuery.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"

namespace {

// The column order here must match the indexes 0 to 6 read in ReadArchiveGridRows. The inner joins
// drop any archive whose machine row or status row is missing.
const char* const cArchiveGridQuery =
    "SELECT BA.BackupDateTime as LogDate, "
    "VM.Name as Name, "
    "BA.Volume as VolumeName, "
    "BA.Type as Type, "
    "ST.Description as Status, "
    "BA.Duration as Duration, "
    "BA.ID as ID "
    "FROM BackupArchive BA, VirtualMachines VM, BackupStatus ST "
    "WHERE (BA.VMID = VM.VMID) and (BA.Status = ST.ID) and (BA.Deleted <> 'Y') "
    "ORDER BY BA.ID DESC";

} // namespace

const char* ArchiveGridQueryText() {
    return cArchiveGridQuery;
}

std::vector<TArchiveGridRow> ReadArchiveGridRows() {
    TSqlStatement query(TAppDB::Connection(), cArchiveGridQuery);
    std::vector<TArchiveGridRow> rows;
    while (query.Step()) {
        TArchiveGridRow row;
        row.sLogDate = query.Text(0);
        row.sName = query.Text(1);
        row.sVolume = query.Text(2);
        row.iType = static_cast<int>(query.Int(3));
        row.sStatus = query.Text(4);
        row.iDuration = static_cast<int>(query.Int(5));
        row.ID = static_cast<int>(query.Int(6));
        rows.push_back(std::move(row));
    }
    return rows;
}
