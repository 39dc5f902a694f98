#include "tests/support/worker/BackupSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/backup/BackupJob.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int cAtOnce = 4;

// What a backup leaves, apart from its times and its folder.
struct TBackupRecord {
    TBackupArchiveRecord archive;
    std::vector<std::string> rows;     // "line,name,size,hash type,hash"
    std::vector<std::string> activity; // the job's activity rows
    std::vector<std::string> log;      // its copy lines, each "Copied" line without its times

    static TBackupRecord Of(const TBackupFixtureState& backup, size_t iActivityFrom, size_t iLogFrom) {
        TBackupRecord r;
        r.archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
        for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(r.archive.ID))
            r.rows.push_back(std::to_string(row.ID) + "," + row.FileName + "," +
                             std::to_string(row.FileSize) + "," + std::to_string(row.HashType) + "," +
                             row.Hash);
        const std::vector<std::string> activity = backup.LogRows();
        r.activity.assign(activity.begin() + static_cast<long>(iActivityFrom), activity.end());
        const std::vector<std::string> log = TBackupFixtureState::SysLog();
        for (size_t i = iLogFrom; i < log.size(); ++i) {
            if (StartsWith(log[i], "Backup file: ") || StartsWith(log[i], "Error"))
                r.log.push_back(log[i]);
            else if (StartsWith(log[i], "Copied "))
                r.log.push_back(log[i].substr(0, log[i].find(" in ")));
        }
        return r;
    }
};

TBackupRecord Backup(TBackupFixtureState& backup, int iFilesAtOnce, const TFileIoSeam* pSeam = nullptr) {
    const size_t activity = backup.LogRows().size(), log = TBackupFixtureState::SysLog().size();
    ProcessBackupJob(OnDemandJob(backup.sVmx), pSeam, iFilesAtOnce);
    return TBackupRecord::Of(backup, activity, log);
}

TSampleMachine MachineOfManyFiles() {
    TSampleMachine vm = StandardSampleMachine("Win 10");
    vm.logFiles = 4;
    vm.disks.push_back({"scsi0:1", "Split.vmdk", sdkSplitFlat, 6, 1 << 20});
    return vm;
}

// Copied several at once or one at a time, a machine leaves the same rows, counters, activity and log
// lines, each file's lines together and in list order. (A running machine would differ between two
// backups by the snapshot the first one leaves in its history.)
TEST(ParallelBackupTest, SeveralAtOnceRecordTheSameAsOneAtATime) {
    TBackupFixtureState backup{MachineOfManyFiles()};
    const TBackupRecord one = Backup(backup, 1);
    const TBackupRecord several = Backup(backup, cAtOnce);

    EXPECT_EQ(several.archive.Status, bsSuccess);
    for (const TBackupRecord* r : {&one, &several}) {
        EXPECT_EQ(r->archive.Info, one.archive.Info);
        EXPECT_EQ(r->archive.TotalSize, one.archive.TotalSize);
        EXPECT_EQ(r->archive.FileCount, static_cast<int>(one.rows.size()));
        EXPECT_EQ(r->archive.ProcessingFile, "");
        EXPECT_EQ(r->archive.FileSize, 0u);
    }
    EXPECT_EQ(several.archive.ProcessedSize, one.archive.ProcessedSize);
    EXPECT_EQ(several.rows, one.rows);
    EXPECT_EQ(several.activity, one.activity);
    EXPECT_EQ(several.log, one.log);
    TBackupFixtureState::ExpectRowsMatchTheCopies(several.archive.ID);
}

// One file that cannot be read among several copying at once: the job fails as it would one at a time, no
// file after it starts, and the files already copying beside it finish with their rows whole.
TEST(ParallelBackupFaultTest, OneFailingFileEndsTheJobAndLeavesTheOthersWhole) {
    TBackupFixtureState backup{MachineOfManyFiles()};
    const std::string victim = "Split-f002.vmdk";
    TFileIoSeam seam;
    seam.read = [victim](int fd, void* b, size_t n) -> ssize_t {
        if (EndsWith(PathOfFd(fd), "/" + victim) && ::lseek(fd, 0, SEEK_CUR) > 0) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, b, std::min<size_t>(n, 4096));
    };
    const TBackupRecord r = Backup(backup, cAtOnce, &seam);

    EXPECT_EQ(r.archive.Status, bsFailed);
    EXPECT_EQ(r.archive.Info, "Could not copy all files.");
    EXPECT_EQ(r.activity.back(), "8,2,0,Could not copy all files.");
    EXPECT_NE(std::find(r.activity.begin(), r.activity.end(), "5,2,1," + victim), r.activity.end());
    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(r.archive.ID);
    const auto failed = std::find_if(rows.begin(), rows.end(), [&](const TBackupArchiveDetailRecord& row) {
        return row.FileName == victim;
    });
    ASSERT_NE(failed, rows.end());
    EXPECT_EQ(failed->Hash, "");
    // At most the files that were copying beside it come after it.
    EXPECT_LT(rows.end() - failed, cAtOnce + 1);
    uint64_t sizes = 0;
    for (const TBackupArchiveDetailRecord& row : rows) {
        sizes += row.FileSize;
        if (row.FileName == victim)
            continue;
        EXPECT_EQ(row.Hash, Md5OfFile(r.archive.TargetPath + StoredFileName(row.FileName))) << row.FileName;
        EXPECT_NE(std::find(r.activity.begin(), r.activity.end(), "5,1,1," + row.FileName), r.activity.end())
            << row.FileName;
    }
    EXPECT_EQ(r.archive.ProcessedSize, sizes);
    EXPECT_EQ(r.archive.FileCount, static_cast<int>(rows.size()));
    EXPECT_EQ(r.archive.ProcessingFile, "");
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(),
                         "Error: unable to copy " + ExtractFilePath(backup.sVmx) + victim +
                             ": read error: Input/output error"),
              1);
}

} // namespace
