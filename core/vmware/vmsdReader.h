#pragma once

#include <string>
#include <vector>

// A machine's snapshot descriptor (.vmsd).

struct TSnapShotDisk {
    std::string fileName;
    std::string node;
};

// Index = disk number.
using TSnapshotDiskList = std::vector<TSnapShotDisk>;

struct TSnapshotData {
    int uid = 0;
    std::string filename;
    int parent = 0;
    std::string displayName;
    std::string description;
    // Kept as written.
    std::string createTimeHigh;
    std::string createTimeLow;
    int numDisks = 0;
    TSnapshotDiskList disk;
};

// Index = snapshot number; a number without keys gives an empty entry.
using TSnapshotChain = std::vector<TSnapshotData>;

struct TSnapshotDescriptor {
    bool FileExists = false;
    std::string Encoding;
    // The path that was read.
    std::string Config;
    int lastUID = 0;
    int current = 0;
    int numSnapshots = 0;
    TSnapshotChain Snapshot;

    void Clear() { *this = TSnapshotDescriptor(); }
};

// Snapshot and disk numbers above these are passed over: they size the arrays built from them.
constexpr int cMaxSnapshotNumber = 1023;
constexpr int cMaxSnapshotDiskNumber = 255;

namespace TvmsdReader {

// A missing or unreadable file gives FileExists False and nothing else.
TSnapshotDescriptor Read(const std::string& sFileName);

} // namespace TvmsdReader
