#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file-system code of a mounted volume, stored by its number (also in the BackupTargets table).
enum class TFileSystemType : uint8_t {
    fsUndefined = 0,
    fsHFS = 1,
    fsApplePartitionMap = 2,
    fsAppleBoot = 3,
    fsAuto = 4,
    fsAppleFilingProtocol = 5,
    fsNFS = 6,
    fsDevices = 7,
    fsVMwareHostGuest = 8,
    fsEFI = 9,
    fsNTFS = 10,
    fsFAT16 = 11,
    fsFAT32 = 12,
    fsLinux = 13,
    fsSamba = 14,
    fsMobileTimeMachine = 15,
    fsAPFS = 16,
};

// One mounted volume as the mount tool lists it; also the in-memory form of a backup target.
struct TMountRecord {
    std::string NodeName;
    TFileSystemType fileSystem = TFileSystemType::fsUndefined;
    std::string options; // the text between the parentheses, as printed
    bool bLocal = false;
    bool bReadOnly = false;
    std::string mountPoint;
    std::string unParsed; // the whole line
};

using TMountList = std::vector<TMountRecord>;

struct TMountData {
    bool bReadSuccess = false;
    TMountList mounts;
};
