#pragma once

#include "bench/BenchSupport.h"
#include "testbed/Md5sumTool.h"

#include "db/BackupArchiveRecord.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the backup and restore benchmarks check of the work they timed: that each file standing for one of
// an archive's rows holds the digest recorded in the row, by md5sum, apart from the product's own digest
// code. pathOf gives the file that stands for a stored file name.
using TPathOfRow = std::function<std::string(const std::string& sFileName)>;

// With md5sum's digests already taken, keyed by path.
inline void CheckRowDigests(const TBackupArchiveDetailList& rows,
                            const std::map<std::string, std::string>& md5sums, const TPathOfRow& pathOf,
                            const std::string& sWhat) {
    Check(!rows.empty(), "the archive has no file rows");
    for (const TBackupArchiveDetailRecord& row : rows) {
        const auto found = md5sums.find(pathOf(row.FileName));
        Check(found != md5sums.end() && found->second == row.Hash,
              sWhat + " " + pathOf(row.FileName) + " does not have the digest of its row, " + row.Hash);
    }
}

inline void CheckRowDigests(const TBackupArchiveDetailList& rows, const TPathOfRow& pathOf,
                            const std::string& sWhat) {
    std::vector<std::string> paths;
    for (const TBackupArchiveDetailRecord& row : rows)
        paths.push_back(pathOf(row.FileName));
    CheckRowDigests(rows, Md5sum(paths), pathOf, sWhat);
}
