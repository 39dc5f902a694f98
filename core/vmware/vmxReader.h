#pragma once

#include "vmware/GuestOS.h"
#include "vmware/KeyValueReader.h"
#include "vmware/vmxStorage.h"

#include <cstdint>
#include <string>

enum TvmxPowerState : uint8_t { vmxSoft, vmxHard, vmxUndefined };

// Never read from the file; every part stays vmxSoft.
struct TPowerType {
    TvmxPowerState powerOff = vmxSoft;
    TvmxPowerState powerOn = vmxSoft;
    TvmxPowerState suspend = vmxSoft;
    TvmxPowerState reset = vmxSoft;
};

// A machine's configuration as read from its .vmx file.
struct TvmxHardwareData {
    // True when the file existed and was read.
    bool FileExists = false;
    std::string Encoding;
    // The .vmx path exactly as passed to TvmxHardware::Read.
    std::string Config;
    int ConfigVersion = 0;
    int VirtualHWVersion = 0;
    std::string deploymentPlatform;
    std::string VirtualHWproductCompatibility;
    TPowerType powerType;
    std::string DisplayName;
    // The NVRAM file's name as written.
    std::string nvRAM;
    // Memory in MB.
    int memSize = 0;
    TGuestOS guestOS;
    TDiskSystem diskSystem;
    std::string extendedConfigFile;
    // The saved running state's file name, if any.
    std::string checkpointvmState;
    bool cleanShutdown = false;
    // The notes as stored: a line break is the three characters "|0A".
    std::string annotation;
    std::string UUIDBios;
    int numvcpus = 0;
    // The key safe's value itself is never kept.
    bool encrypted = false;
    bool autoProtect = false;

    void Clear() { *this = TvmxHardwareData(); }
};

// The guest for the value of key, in lower case and trimmed.
TGuestOS ReadGuestOS(const TKeyValueLines& slIni, const std::string& key);

namespace TvmxHardware {

// Never fails: a missing or unreadable file gives FileExists False and every other field empty.
TvmxHardwareData Read(const std::string& sFileName);
// The sum of the sizes of the entries one level deep in the folder holding the .vmx (a sub-folder counts
// with its own entry's size); 0 when the path has no folder part.
uint64_t VMPackageSize(const std::string& sVmx);

} // namespace TvmxHardware
