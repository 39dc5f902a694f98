#pragma once

#include "vmware/KeyValueReader.h"

#include <string>
#include <vector>

// The storage adapters of a machine and the devices on them, as its .vmx lists them.

enum TAdapterType : uint8_t { atIDE, atSCSI, atSATA };
enum TBlockDeviceType : uint8_t { bdtCdrom, bdtDisk, bdtRawDisk };

struct TBlockDevice {
    // The device number M; the device's keys begin with the adapter's name, ":" and M.
    int ID = 0;
    bool present = false;
    bool startConnected = false;
    TBlockDeviceType deviceType = bdtCdrom;
    // The backing file as written in the .vmx, usually relative to the machine's folder.
    std::string fileName;
    int Size = 0;
    bool snapshot = false;
};

// One element per device number from 0 to the highest found, gaps included.
using TBlockDevices = std::vector<TBlockDevice>;

struct TStorageAdapter {
    bool present = false;
    // The adapter's model.
    std::string virtualDev;
    TAdapterType adapterType = atIDE;
    // The adapter's number N; its name is "ide", "scsi" or "sata" followed by N.
    int channel = 0;
    TBlockDevices Device;
};

// IDE adapters first, then SCSI, then SATA, each from 0 to the highest number found.
using TDiskSystem = std::vector<TStorageAdapter>;

// Numbers above these are passed over: real machines stay far below, and the numbers size the arrays.
constexpr int cMaxAdapterNumber = 31;
constexpr int cMaxDeviceNumber = 63;

TDiskSystem emptyDiskSystem();
TDiskSystem ReadDiskSystem(const TKeyValueLines& slIni);
// The device M of the adapter named like "scsi0".
TBlockDevice ReadDisk(const TKeyValueLines& slIni, const std::string& adapter, int M);
