/*
 * Adds a machine to the job list, then records it in the application database with its BIOS UUID,
 * path and display name, but only when its .vmx can be read.
 */
#include "desktop/selection/MachineAdding.h"

#include "db/AppDBVirtualMachines.h"
#include "jobs/VMBackupJobsReader.h"
#include "vmware/vmxReader.h"

bool AddMachineToJobs(const std::string& sVmx) {
    TVMBackupJobsReader::addVMtoJobList(sVmx);
    const TvmxHardwareData data = TvmxHardware::Read(sVmx);
    if (!data.FileExists)
        return false;
    TAppDB::AddVirtualMachine(data.UUIDBios, sVmx, data.DisplayName, true);
    return true;
}
