#pragma once

#include "testbed/SampleMachine.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// An archive as a backup leaves it, built in code: the files in an archive folder under
// "<volume>/Tolvane/Archive/", a ".vmx" stored as ".tvx", the snapshot files of a hot backup in
// "backupSnapshot/", one file row per file with its size and MD5 digest (rows keep the source names), the
// archive row with status 1 and "job.metadata". The machine's row is added when the database lacks it.

// File name and contents, in the order of the file rows.
using TArchiveFiles = std::vector<std::pair<std::string, std::string>>;

struct TSampleArchiveSpec {
    std::string sVolume; // "Tolvane/Archive" is made below it
    std::string sVmx;    // the machine's .vmx; the archive's source folder is its folder
    // Also names the archive folder: two backups of one machine need two start times.
    std::string sBackupDateTime = "2024-05-17T09:30:00.000";
    TArchiveFiles files{};         // the bundle's own files
    TArchiveFiles snapshotFiles{}; // the files of "backupSnapshot/", by their plain names
    bool bHotBackup = false;
    // "1.2" is written by the product's own writer (nothing for an archive without file rows), any other
    // version directly; empty writes no file.
    std::string sMetaDataVersion = "1.2";
};

struct TSampleArchive {
    int ArchiveID = -1;
    std::string sFolder; // ends in "/"
    TArchiveFiles rows;  // every file row's name and the bytes written for it, in row order
    // Where the file of a row lies in the archive folder.
    std::string StoredPath(const std::string& sRowName) const;
    // The rows whose file is missing or does not have the digest the row records.
    std::vector<std::string> RowsNotMatchingTheirFiles() const;
};

TSampleArchive WriteSampleArchive(const TSampleArchiveSpec& spec);

// The same backup started iDays later, so that it has a folder of its own.
TSampleArchiveSpec LaterBackup(TSampleArchiveSpec spec, int iDays);

// The files of a machine that was shut down: the whole bundle.
TSampleArchiveSpec ShutDownArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                       const std::string& sVmx);
// The files of a machine backed up while running: the bundle as it stood before the temporary snapshot,
// and in "backupSnapshot/" the configuration files, the saved state and the memory file the snapshot
// wrote. afterSnapshot receives the machine as the snapshot left it.
TSampleArchiveSpec HotBackupArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                        const std::string& sVmx, TSampleMachine& afterSnapshot);

// A small archive of the machine at sVmx with no sample machine behind it: its configuration, a disk
// descriptor and a disk of iDiskSize pseudo-random bytes, which zip cannot shrink.
TSampleArchiveSpec ColdArchiveSpec(const std::string& sVolume, const std::string& sVmx,
                                   size_t iDiskSize = 4096);
// The same backed up while running, with the snapshot's configuration, descriptor and memory file.
TSampleArchiveSpec HotArchiveSpec(const std::string& sVolume, const std::string& sVmx);
