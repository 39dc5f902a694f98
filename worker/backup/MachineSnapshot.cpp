/*
 * Takes and removes a machine's backup snapshot through the vmrun commands, with a worker-log line
 * before and after each command and one activity-log row.
 */
#include "worker/backup/MachineSnapshot.h"

#include "worker/vmrun/VmrunCommands.h"

#include "db/AppDBLog.h"
#include "log/LogWriter.h"

// The row reads success before the command runs, and the command's output is discarded.
void TakeSnapshot(const std::string& sVmx) {
    WriteSysLogLine("Starting snapshot: " + sVmx);
    TAppDB::WriteLog(sVmx, bpSnapshotTaken, bsSuccess, llDetail, "");
    std::string output;
    createVirtualMachineSnapshot(sVmx, output);
    WriteSysLogLine("Snapshot done");
}

void RemoveSnapshot(const std::string& sVmx) {
    WriteSysLogLine("Removing snapshot: " + sVmx);
    TAppDB::WriteLog(sVmx, bpSnapshotRemoved, bsSuccess, llDetail, "");
    std::string output;
    deleteVirtualMachineSnapshot(sVmx, output);
    WriteSysLogLine("Snapshot consolidated");
}
