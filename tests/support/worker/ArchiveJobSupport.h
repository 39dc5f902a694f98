#pragma once

#include "tests/support/DatabaseSupport.h"
#include "tests/support/SampleArchive.h"

#include "worker/jobrecord/JobWorker.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The worker's settings with the real zip and unzip, a backup volume whose archive tree exists, and the
// questions the delete, compress and decompress tests ask afterwards.
class ArchiveJobTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    std::string volume;
    const std::string vmx = "/VMs/Win 10.vmwarevm/Win 10.vmx";

    void SetUp() override;
    // A queued request on the archive, as the pickup fills it.
    TjobWorker Job(TJobType eType, int ArchiveID) const;
    std::vector<std::string> LogRows() const { return db.ActivityRows(); }
    long long DeletedRows(int ArchiveID) const;
    bool ArchiveMarkedDeleted(int ArchiveID) const;
};

// What jobs cut short leave in an archive folder: a compression's work folder with its include list and
// zip's temporary file, and an earlier release's include list, metadata temporary and zip temporary (mode
// 600) in the folder itself.
void WriteJobLeftovers(const TSampleArchive& archive);
