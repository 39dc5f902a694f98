/*
 * Builds a machine's storage layout from its .vmx keys. ReadDiskSystem goes through the IDE, SCSI
 * and SATA kinds in table order. ReadAdapter fills each adapter number from 0 to the highest
 * found, and ReadDisk fills each of that adapter's device numbers from 0 to its highest.
 */
#include "vmware/vmxStorage.h"

#include "util/StringUtil.h"

namespace {

struct TAdapterKind {
    const char* name;
    TAdapterType type;
};

constexpr TAdapterKind cAdapterKinds[] = {{"ide", atIDE}, {"scsi", atSCSI}, {"sata", atSATA}};

bool IsCdromType(const std::string& t) {
    return t == "cdrom-image" || t == "cdrom-raw" || t == "scsi-cdrom" || t == "atapi-cdrom";
}

TStorageAdapter ReadAdapter(const TKeyValueLines& slIni, const TAdapterKind& kind, int N) {
    // A is the adapter's name, such as "scsi0"; its devices' keys begin with "scsi0:".
    const std::string A = kind.name + std::to_string(N);
    TStorageAdapter adapter;
    adapter.adapterType = kind.type;
    adapter.channel = N;
    switch (kind.type) {
    case atIDE:
        // IDE adapters have no keys of their own.
        adapter.present = true;
        adapter.virtualDev = "ATAPI";
        break;
    case atSCSI:
        adapter.present = TiniReader::ReadBoolean(slIni, A + ".present");
        adapter.virtualDev = TiniReader::ReadString(slIni, A + ".virtualDev");
        break;
    case atSATA:
        adapter.present = TiniReader::ReadBoolean(slIni, A + ".present");
        adapter.virtualDev = "ahci";
        break;
    }
    const int m = TiniReader::FindLastIDListNumber(A + ":", slIni, cMaxDeviceNumber);
    for (int M = 0; M <= m; ++M)
        adapter.Device.push_back(ReadDisk(slIni, A, M));
    return adapter;
}

} // namespace

TDiskSystem emptyDiskSystem() {
    return {};
}

TDiskSystem ReadDiskSystem(const TKeyValueLines& slIni) {
    TDiskSystem disks;
    for (const TAdapterKind& kind : cAdapterKinds) {
        const int n = TiniReader::FindLastAdapterNumber(kind.name, slIni, cMaxAdapterNumber);
        // Numbers are taken from 0 to n, so scsi0 and scsi2 give three adapters, with scsi1 read
        // from absent keys.
        for (int N = 0; N <= n; ++N)
            disks.push_back(ReadAdapter(slIni, kind, N));
    }
    return disks;
}

TBlockDevice ReadDisk(const TKeyValueLines& slIni, const std::string& adapter, int M) {
    const std::string P = adapter + ":" + std::to_string(M) + ".";
    TBlockDevice device;
    device.ID = M;
    device.present = TiniReader::ReadBoolean(slIni, P + "present");
    // The type is lowered so that IsCdromType and the rawdisk test match any case.
    const std::string t = LowerCase(TiniReader::ReadString(slIni, P + "deviceType"));
    if (IsCdromType(t)) {
        device.deviceType = bdtCdrom;
        device.startConnected = TiniReader::ReadBoolean(slIni, P + "startconnected");
    } else {
        // Devices that are not CDs are always treated as connected; any type other than rawdisk,
        // empty included, is a plain disk.
        device.startConnected = true;
        device.deviceType = t == "rawdisk" ? bdtRawDisk : bdtDisk;
    }
    device.fileName = TiniReader::ReadString(slIni, P + "fileName");
    // Size and snapshot keep their defaults.
    return device;
}
