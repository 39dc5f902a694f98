#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One BackupArchive row; ID -1 when not found.
struct TBackupArchiveRecord {
    int ID = -1;
    std::string BackupDateTime;
    int VMID = 0;
    int ScheduleID = 0;
    int iType = 0;
    int Status = 0;
    std::string Volume;
    uint64_t TotalSize = 0;
    uint64_t ProcessedSize = 0;
    std::string SourcePath;
    std::string TargetPath;
    int Duration = 0;
    std::string Info;
    std::string ProcessingFile;
    uint64_t FileSize = 0;
    int FileCount = 0;
    int HashCalc = 0;
    std::string ZipFileName;
    bool bCompressed = false;
    uint64_t CompressedSize = 0;
};

// One BackupArchiveDetails row: a file of the archive.
struct TBackupArchiveDetailRecord {
    int BackupArchiveID = 0;
    int ID = 0;
    std::string FileName;
    uint64_t FileSize = 0;
    int HashType = 0;
    std::string Hash;
};

using TBackupArchiveDetailList = std::vector<TBackupArchiveDetailRecord>;

// Whether an archive can be used; Warning says why not.
struct TArchiveValid {
    bool err = true;
    std::string Warning;
};
