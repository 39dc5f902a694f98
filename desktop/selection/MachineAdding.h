#pragma once

#include <string>

// Adds the machine at sVmx to the backup jobs: first to the job file (unless it is listed there), then its
// VirtualMachines row, new or with the name it has now. The job-file entry stays when the .vmx cannot be
// read; the result is then false and no row is written.
bool AddMachineToJobs(const std::string& sVmx);
