#include "MachineSnapshot.h"

#include "VmrunCommands.h"

#include "db/AppDBLog.h"
#include "log/LogWriter.h"

namespace {

// Activity-log codes: the processes "Snapshot taken" and "Snapshot removed", the status "Success" and
// the level of a detail line.
constexpr int cProcessSnapshotTaken = 3;
constexpr int cProcessSnapshotRemoved = 4;
constexpr int cStatusSuccess = 1;
constexpr int cLevelDetail = 1;

} // namespace

void TakeSnapshot(const std::string& sVmx) {
    WriteSysLogLine("Starting snapshot: " + sVmx);
    TAppDB::WriteLog(sVmx, cProcessSnapshotTaken, cStatusSuccess, cLevelDetail, "");
    std::string output;
    createVirtualMachineSnapshot(sVmx, output);
    WriteSysLogLine("Snapshot done");
}

void RemoveSnapshot(const std::string& sVmx) {
    WriteSysLogLine("Removing snapshot: " + sVmx);
    TAppDB::WriteLog(sVmx, cProcessSnapshotRemoved, cStatusSuccess, cLevelDetail, "");
    std::string output;
    deleteVirtualMachineSnapshot(sVmx, output);
    WriteSysLogLine("Snapshot consolidated");
}
