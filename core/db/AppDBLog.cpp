/*
 * Appends one row to the Log table for the machine named by its .vmx path, after turning that path
 * into the machine's VMID. The row holds the current time as ISO text, followed by the process,
 * status, level and description as given.
 */
#include "db/AppDBLog.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"
#include "log/LogWriter.h"
#include "util/DateTime.h"

namespace TAppDB {

void WriteLog(const std::string& sVmx, TBackupProcess eProcess, TBackupStatus eStatus, TLogLevel eLevel,
              const std::string& sDescription) {
    const int vmid = VMIDforVirtualMachineVmx(sVmx);
    // VMIDforVirtualMachineVmx gives -1 for an unknown path, so a VMID of zero or below leaves the
    // entry with no row to belong to.
    if (vmid <= 0) {
        WriteTextLogLine("Unable to find ID for " + sVmx + " in WriteLog");
        return;
    }
    TSqlStatement q(Connection(),
                    "INSERT INTO \"Log\" (\"BackupDateTime\", \"VMID\", \"Process\", \"Status\", "
                    "\"Level\", \"Description\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    q.Bind(1, DateTimeToISO(Now())).Bind(2, vmid).Bind(3, eProcess).Bind(4, eStatus).Bind(5, eLevel);
    q.Bind(6, sDescription).Execute();
}

} // namespace TAppDB
