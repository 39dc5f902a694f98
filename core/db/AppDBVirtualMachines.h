#pragma once

#include "db/VMRecord.h"

#include <string>

// The VirtualMachines table: every machine ever added to the backup jobs, found by the exact path of its
// .vmx file. Rows are never removed and a row's path never changes.
namespace TAppDB {

// Adds the machine when its path is new; otherwise renames it when bUpdate is set.
void AddVirtualMachine(const std::string& sUUIDBios, const std::string& sVmx, const std::string& sName,
                       bool bUpdate);
// The VMID of the row whose path equals sVmx exactly (case-sensitive), or -1.
int VMIDforVirtualMachineVmx(const std::string& sVmx);
// The row; VMID -1 and a log line when there is none.
TVMRecord VMRecordforID(int VMID);
// Machines 1, 2, 3, ... up to the first missing number, deleted ones included.
TVMDetailList VMDetailList();

} // namespace TAppDB
