#pragma once

#include "worker/common/JobWorker.h"

#include <string>

// The small files of the archive tree: "vminfo.metadata" and the ".hint" file in each machine's folder,
// "schedule.metadata" in each schedule's folder.

// The machine's name without the characters a file name cannot carry, + ".hint".
std::string HintFileName(const std::string& sName);
void createVirtualMachineMetaData(const std::string& sVmFolder, int VMID);
void createScheduleMetaData(const TjobWorker& job);
