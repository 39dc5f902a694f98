/*
 * Gives the archive job tests the worker's process-wide settings, a backup volume under the
 * database fixture's temp folder, queued job records, and queries on the application database
 * after a job ran. SetUp must run before Job or the queries, which read through TAppDB's
 * connection.
 */
#include "tests/support/worker/ArchiveJobSupport.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"

#include <filesystem>

namespace fs = std::filesystem;

void ArchiveJobTest::SetUp() {
    sProgName = "tolvaneWorker";
    sZipPath = "/usr/bin/zip";
    sUnzipPath = "/usr/bin/unzip";
    // The archive tree is made at once, so each test starts with Tolvane/Archive present on the
    // volume.
    volume = db.core.temp.Path() + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
}

TjobWorker ArchiveJobTest::Job(TJobType eType, int ArchiveID) const {
    TjobWorker job;
    job.sVmx = vmx;
    job.JobType = eType;
    job.ArchiveID = ArchiveID;
    job.dtStart = Now();
    return job;
}

long long ArchiveJobTest::DeletedRows(int ArchiveID) const {
    TSqlStatement q(TAppDB::Connection(),
                    "SELECT count(*) FROM BackupArchiveDetails WHERE BackupArchiveID = ?1 AND Deleted = 'Y'");
    q.Bind(1, ArchiveID);
    // count(*) yields one row even when nothing matches, so the 0 fallback only covers a failed
    // step.
    return q.Step() ? q.Int(0) : 0;
}

bool ArchiveJobTest::ArchiveMarkedDeleted(int ArchiveID) const {
    TSqlStatement q(TAppDB::Connection(), "SELECT Deleted FROM BackupArchive WHERE ID = ?1");
    q.Bind(1, ArchiveID);
    // False both when no archive row has that ID and when its Deleted column holds anything other
    // than "Y".
    return q.Step() && q.Text(0) == "Y";
}

void WriteJobLeftovers(const TSampleArchive& archive) {
    const std::string& folder = archive.sFolder;
    // sFolder must end in a separator, since every name is appended to it with no slash of its
    // own.
    fs::create_directories(folder + "compress.tmp");
    WriteFileText(folder + "compress.tmp/include.lst.Ab3dEf6hIj9l", "disk.vmdk\n");
    WriteFileText(folder + "compress.tmp/zi4Xy9Qw", "partial zip");
    WriteFileText(folder + "include.lst.Ab3dEf6hIj9l", "disk.vmdk\n");
    WriteFileText(folder + "job.metadata.Ab3dEf6hIj9l", "[Job]\n");
    WriteFileText(folder + "zi4Xy9Qw", "partial zip");
    // Only the zip temporary in the folder itself is narrowed to owner read and write; the one in
    // compress.tmp keeps its default mode.
    fs::permissions(folder + "zi4Xy9Qw", fs::perms::owner_read | fs::perms::owner_write);
}
