#pragma once

#include "vmware/vmxReader.h"

#include <cstdint>
#include <string>
#include <vector>

// What the selection window shows of one machine: the six label texts, the picture of its guest system and
// the lines of its notes. A label without a value keeps its bare caption ("Machine:").
struct TMachineFacts {
    std::string sMachine = "Machine:";
    std::string sGuestOS = "Guest OS:";
    std::string sCPU = "CPU:";
    std::string sMemory = "Memory:";
    std::string sLocation = "Location:";
    std::string sDiskSize = "Disk size:";
    // A picture file of the bundle's resources; empty for no picture.
    std::string sPicture;
    std::vector<std::string> notes;
};

// The notes as lines: the machine's notes store each line break as the three characters "|0A". A break
// at the very end gives no empty last line; other escapes stay as they are.
std::vector<std::string> AnnotationLines(const std::string& sAnnotation);

// The path with the user's home folder shown as "~/".
std::string ShortMachineLocation(const std::string& sVmx, const std::string& sHome);

// The facts of a machine read from sVmx (data.FileExists False when it could not be read); the size of its
// bundle counts only for a readable machine.
TMachineFacts DescribeMachine(const std::string& sVmx, const TvmxHardwareData& data, uint64_t iPackageSize,
                              const std::string& sHome);

// Reads the machine at sVmx and describes it. Reading its disks shows the message for a disk of unknown
// format once per such disk; nothing of them is kept.
TMachineFacts ReadMachineFacts(const std::string& sVmx);
