#include "tests/support/worker/ArchiveJobSupport.h"

#include "db/AppDB.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"

#include <filesystem>

void ArchiveJobTest::SetUp() {
    sProgName = "tolvaneWorker";
    sZipPath = "/usr/bin/zip";
    sUnzipPath = "/usr/bin/unzip";
    volume = db.core.temp.Path() + "/Backup Disk";
    std::filesystem::create_directories(volume + "/Tolvane/Archive");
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
    return q.Step() ? q.Int(0) : 0;
}

bool ArchiveJobTest::ArchiveMarkedDeleted(int ArchiveID) const {
    TSqlStatement q(TAppDB::Connection(), "SELECT Deleted FROM BackupArchive WHERE ID = ?1");
    q.Bind(1, ArchiveID);
    return q.Step() && q.Text(0) == "Y";
}
