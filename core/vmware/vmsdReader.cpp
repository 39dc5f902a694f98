/*
 * Reads a snapshot descriptor into a TSnapshotDescriptor. Read loads the key-value file and reads
 * the top-level keys. ReadSnapshotChain then scans every key once with TSnapshotNumbers to find
 * the highest snapshot number and each snapshot's highest disk number. It reads snapshots 0 to
 * that number with ReadSnapshot, each with its disks 0 to its own highest.
 */
#include "vmware/vmsdReader.h"

#include "vmware/KeyValueReader.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

TSnapShotDisk ReadSnapshotDisk(const TKeyValueLines& slIni, const std::string& prefix) {
    TSnapShotDisk disk;
    disk.fileName = TiniReader::ReadString(slIni, prefix + ".filename");
    disk.node = TiniReader::ReadString(slIni, prefix + ".node");
    return disk;
}

// The highest snapshot number and each snapshot's highest disk number (-1 for none), as the numbered keys
// give them, collected in one pass that copies no key: a file of many such keys costs its size once, not
// once for each snapshot.
struct TSnapshotNumbers {
    int last = -1;
    // There is one slot per allowed snapshot number, so any number Take keeps can index it
    // directly; -1 means no disk key was seen.
    std::vector<int> lastDisk = std::vector<int>(cMaxSnapshotNumber + 1, -1);

    void Take(std::string_view key) {
        using TiniReader::KeyListNumber;
        if (const std::optional<int> n = KeyListNumber(key, "snapshot", '.'); n && *n <= cMaxSnapshotNumber)
            last = std::max(last, *n);
        // A disk key names its snapshot's number as it is written: "snapshot" N ".disk".
        const size_t digits = key.find_first_not_of("0123456789", 8);
        // These keys are rejected: no digits, nothing after the digits, another prefix, a leading
        // zero on several digits such as "snapshot01", or more than four digits, which keeps the
        // parse from overflowing.
        if (digits == 8 || digits == std::string_view::npos || !SameText(key.substr(0, 8), "snapshot") ||
            (key[8] == '0' && digits > 9) || digits - 8 > 4)
            return;
        long long snapshot = 0;
        TryStrToInt64(key.substr(8, digits - 8), snapshot);
        const std::string_view disk = key.substr(digits);
        // For example, "snapshot2.disk1.fileName" gives snapshot 2 and the disk part
        // ".disk1.fileName", and the number read from "1.fileName" raises lastDisk[2] to 1.
        // "snapshot.current" stops at the first check.
        if (snapshot > cMaxSnapshotNumber || disk.size() < 5 || !SameText(disk.substr(0, 5), ".disk"))
            return;
        if (const std::optional<int> d = KeyListNumber(disk.substr(5), "", '.');
            d && *d <= cMaxSnapshotDiskNumber)
            lastDisk[static_cast<size_t>(snapshot)] = std::max(lastDisk[static_cast<size_t>(snapshot)], *d);
    }
};

TSnapshotData ReadSnapshot(const TKeyValueLines& slIni, const std::string& P, int iLastDisk) {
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
    // An iLastDisk of -1 gives no disks; a gap in the disk numbers gives an entry read from absent
    // keys.
    for (int j = 0; j <= iLastDisk; ++j)
        snapshot.disk.push_back(ReadSnapshotDisk(slIni, P + ".disk" + std::to_string(j)));
    return snapshot;
}

TSnapshotChain ReadSnapshotChain(const TKeyValueLines& slIni) {
    TSnapshotNumbers numbers;
    slIni.ForEachLine([&](std::string_view line) {
        // Comment lines are skipped; the key is the text before the first "=", or the whole line
        // when it has none.
        if (!line.starts_with("#"))
            numbers.Take(line.substr(0, line.find('=')));
    });
    TSnapshotChain chain;
    for (int i = 0; i <= numbers.last; ++i)
        chain.push_back(ReadSnapshot(slIni, "snapshot" + std::to_string(i), numbers.lastDisk[i]));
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
