#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One archived file as "job.metadata" lists it.
struct TJobFile {
    std::string Name; // relative to the archive folder
    uint64_t Size = 0;
    std::string Hash; // MD5 digest; empty when none
};

using TJobFiles = std::vector<TJobFile>;

// What "job.metadata" says about the backup that made an archive.
struct TJobMetaData {
    std::string configVersion;
    int64_t nVersion = 0; // configVersion in ten-thousandths (1.1 is 11000); 0 when it is no number
    bool FileExists = false;
    std::string Encoding;
    std::string Config; // the file that was read
    std::string jobType;
    bool hotBackup = false;
    std::string sourcePath;
    std::string vmx;
    std::string startDate;
    std::string notes;
    uint64_t TotalSize = 0;
    TJobFiles Files;
    int nUnsafeFiles = 0; // entries passed over because their names would leave the archive folder
    void Clear() { *this = TJobMetaData(); }
};

constexpr int64_t cMetaDataVersion1_0 = 10000;
constexpr int64_t cMetaDataVersion1_1 = 11000;
