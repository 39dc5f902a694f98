#include "vmware/vmsdReader.h"

#include "vmware/KeyValueReader.h"

namespace {

TSnapShotDisk ReadSnapshotDisk(const TKeyValueLines& slIni, const std::string& prefix) {
    TSnapShotDisk disk;
    disk.fileName = TiniReader::ReadString(slIni, prefix + ".filename");
    disk.node = TiniReader::ReadString(slIni, prefix + ".node");
    return disk;
}

TSnapshotData ReadSnapshot(const TKeyValueLines& slIni, const std::string& P) {
    using namespace TiniReader;
    TSnapshotData snapshot;
    snapshot.uid = ReadInteger(slIni, P + ".uid");
    snapshot.filename = ReadString(slIni, P + ".filename");
    snapshot.parent = ReadInteger(slIni, P + ".parent");
    snapshot.displayName = ReadString(slIni, P + ".displayName");
    snapshot.description = ReadString(slIni, P + ".description");
    snapshot.createTimeHigh = ReadString(slIni, P + ".createTimeHigh");
    snapshot.createTimeLow = ReadString(slIni, P + ".createTimeLow");
    snapshot.numDisks = ReadInteger(slIni, P + ".numDisks");
    const int d = FindLastIDListNumber(P + ".disk", slIni, cMaxSnapshotDiskNumber);
    for (int j = 0; j <= d; ++j)
        snapshot.disk.push_back(ReadSnapshotDisk(slIni, P + ".disk" + std::to_string(j)));
    return snapshot;
}

TSnapshotChain ReadSnapshotChain(const TKeyValueLines& slIni) {
    TSnapshotChain chain;
    const int n = TiniReader::FindLastIDListNumber("snapshot", slIni, cMaxSnapshotNumber);
    for (int i = 0; i <= n; ++i)
        chain.push_back(ReadSnapshot(slIni, "snapshot" + std::to_string(i)));
    return chain;
}

} // namespace

namespace TvmsdReader {

TSnapshotDescriptor Read(const std::string& sFileName) {
    TSnapshotDescriptor descriptor;
    TKeyValueLines slIni;
    if (!TiniReader::LoadKeyValueFile(sFileName, slIni))
        return descriptor;
    descriptor.FileExists = true;
    descriptor.Encoding = TiniReader::ReadString(slIni, ".encoding");
    descriptor.Config = sFileName;
    descriptor.lastUID = TiniReader::ReadInteger(slIni, "snapshot.lastUID");
    descriptor.current = TiniReader::ReadInteger(slIni, "snapshot.current");
    descriptor.numSnapshots = TiniReader::ReadInteger(slIni, "snapshot.numSnapshots");
    descriptor.Snapshot = ReadSnapshotChain(slIni);
    return descriptor;
}

} // namespace TvmsdReader
