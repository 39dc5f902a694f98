#pragma once

#include "SampleMachine.h"

#include <string>
#include <utility>
#include <vector>

// An archive as a backup leaves it, built in code: the files in an archive folder under
// "<volume>/Tolvane/Archive/", a ".vmx" stored as ".tvx", the snapshot files of a hot backup in
// "backupSnapshot/", one file row per file with its size and MD5 digest (rows keep the source names), the
// archive row with status 1 and "job.metadata". The machine must be in the database already.

// File name and contents, in the order of the file rows.
using TArchiveFiles = std::vector<std::pair<std::string, std::string>>;

struct TSampleArchiveSpec {
    std::string sVolume; // "Tolvane/Archive" is made below it
    std::string sVmx;    // the machine's .vmx; the archive's source folder is its folder
    std::string sBackupDateTime = "2024-05-17T09:30:00.000";
    TArchiveFiles files;         // the bundle's own files
    TArchiveFiles snapshotFiles; // the files of "backupSnapshot/", by their plain names
    bool bHotBackup = false;
    // "1.2" is written by the product's own writer, any other version directly; empty writes no file.
    std::string sMetaDataVersion = "1.2";
};

struct TSampleArchive {
    int ArchiveID = -1;
    std::string sFolder; // ends in "/"
    // Where the file of a row lies in the archive folder.
    std::string StoredPath(const std::string& sRowName) const;
};

TSampleArchive WriteSampleArchive(const TSampleArchiveSpec& spec);

// The files of a machine that was shut down: the whole bundle.
TSampleArchiveSpec ShutDownArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                       const std::string& sVmx);
// The files of a machine backed up while running: the bundle as it stood before the temporary snapshot,
// and in "backupSnapshot/" the configuration files, the saved state and the memory file the snapshot
// wrote. afterSnapshot receives the machine as the snapshot left it.
TSampleArchiveSpec HotBackupArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                        const std::string& sVmx, TSampleMachine& afterSnapshot);
