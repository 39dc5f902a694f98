#pragma once

#include "testbed/ChildProcess.h"
#include "testbed/Sandbox.h"

#include "db/BackupArchiveRecord.h"

#include <string>
#include <vector>

// What an earlier installation recorded of one archive it left on the disk.
struct TEarlierArchive {
    TBackupArchiveRecord row;
    std::string sVmx;
    std::string sMachineName;
    std::string sComment;
    TBackupArchiveDetailList files;
};

// An earlier installation in a sandbox of its own: the real worker backs up two sample machines onto the
// disk folder sDisk, "Web Server" on demand (with notes added afterwards, as the notes dialog saves them)
// and by a weekly schedule, "Mail Server" on demand, and then compresses the archive of "Mail Server".
// Builds with this process's database connection and settings and leaves both closed and reset; a window
// test builds it before its own start.
class TEarlierInstallation {
public:
    explicit TEarlierInstallation(const std::string& sDisk);

    TSandbox sandbox;
    // In the order of the earlier database: on demand of "Web Server", on demand of "Mail Server",
    // scheduled of "Web Server".
    std::vector<TEarlierArchive> archives;
    static constexpr const char* cNotes = "Before the upgrade.\nKeep it 'safe' and \"sound\".";
};

// The real worker on a sandbox's per-user folder, with its cycles shortened; the jobs must be queued and
// the database may stay open in this process.
TChildResult RunWorkerOn(const TSandbox& sandbox, int iCycles);
