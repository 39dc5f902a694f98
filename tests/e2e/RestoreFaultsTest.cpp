#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/backup/BackupJob.h"
#include "worker/restore/RestoreJob.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string cVictim = "Virtual Disk-s001.vmdk";

struct TRestoreFault {
    const char* name;
    // Damages the archive before the restore, or gives the seam that damages the restored copy.
    std::function<TFileIoSeam(const std::string& sArchivedVictim)> arrange;
    // The victim's one activity row, after "7,2,1,<victim> ".
    std::string sRow;
    // How the worker's log line about the victim starts, from the archived file and its saved digest.
    std::function<std::string(const std::string& sArchivedVictim, const std::string& sSaved)> logLine;
    bool bCopyDiffersFromRead; // the copy as read back differs from the archive's bytes as read
};

const auto cMismatchLine = [](const std::string&, const std::string& sSaved) {
    return "md5 sum mismatch " + cVictim + " \"" + sSaved + "\" <> ";
};

void PrintTo(const TRestoreFault& fault, std::ostream* os) {
    *os << fault.name;
}

// A restore checks the archive's bytes as they are read and the copy as it is read back after its write,
// and reads nothing through a link: damage on either side, or a link in the archive, fails that file, with
// its activity row, and the restore as a whole.
class RestoreFaultTest : public ::testing::TestWithParam<TRestoreFault> {};

TEST_P(RestoreFaultTest, DamageOnEitherSideFailsTheFile) {
    TBackupFixtureState backup;
    TjobWorker job = OnDemandJob(backup.sVmx);
    ProcessBackupJob(job);
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    ASSERT_EQ(archive.Status, bsSuccess);
    std::string saved;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
        if (row.FileName == cVictim)
            saved = row.Hash;
    ASSERT_FALSE(saved.empty());

    TAppDB::SystemSetUserID(CurrentUserName(), "staff", "");
    const std::string archived = archive.TargetPath + StoredFileName(cVictim);
    const TFileIoSeam seam = GetParam().arrange(archived);
    job.JobType = jtRestore;
    job.ArchiveID = archive.ID;
    job.sTarget = backup.db.sandbox.Home() + "/Restores";
    fs::create_directories(job.sTarget);
    ProcessRestoreJob(job, &seam);

    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID).Info, "Restore failed tests");
    const std::vector<std::string> rows = backup.LogRows();
    std::vector<std::string> failedVictimRows;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(failedVictimRows),
                 [](const std::string& row) { return StartsWith(row, "7,2,1," + cVictim + " "); });
    EXPECT_EQ(failedVictimRows, std::vector<std::string>{"7,2,1," + cVictim + " " + GetParam().sRow});
    EXPECT_NE(std::find(rows.begin(), rows.end(), "7,1,1," + backup.machine.VmxName()), rows.end());
    const std::vector<std::string> log = TBackupFixtureState::SysLog();
    const std::string logLine = GetParam().logLine(archived, saved);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return StartsWith(line, logLine);
    })) << logLine;
    const bool readLine = std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return StartsWith(line, "md5 sum of the archived file as read ");
    });
    EXPECT_EQ(readLine, GetParam().bCopyDiffersFromRead);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RestoreFaultTest,
    ::testing::Values(TRestoreFault{"ArchivedFileDamagedBeforeTheRestore",
                                    [](const std::string& sArchived) {
                                        std::string bytes = ReadFileText(sArchived);
                                        bytes[bytes.size() / 3] ^= 0x01;
                                        WriteFileText(sArchived, bytes);
                                        return TFileIoSeam{};
                                    },
                                    "md5 sum failed comparison.", cMismatchLine, false},
                      // The restored copy takes the right bytes, then one of them changes in the file.
                      TRestoreFault{"CopyDamagedAfterItsWrite",
                                    [](const std::string&) {
                                        TFileIoSeam seam;
                                        seam.write = [](int fd, const void* b, size_t n) -> ssize_t {
                                            const ssize_t put = ::write(fd, b, n);
                                            if (put > 0 && EndsWith(PathOfFd(fd), "/" + cVictim)) {
                                                const char flipped =
                                                    static_cast<char>(~static_cast<const char*>(b)[0]);
                                                if (::pwrite(fd, &flipped, 1,
                                                             ::lseek(fd, 0, SEEK_CUR) - put) != 1)
                                                    return -1;
                                            }
                                            return put;
                                        };
                                        return seam;
                                    },
                                    "md5 sum failed comparison.", cMismatchLine, true},
                      // Only the link itself is wrong: it leads to an identical copy outside the archive.
                      TRestoreFault{"ArchivedFileReplacedByALink",
                                    [](const std::string& sArchived) {
                                        const fs::path outside =
                                            fs::path(sArchived).parent_path().parent_path() / "outside.vmdk";
                                        fs::rename(sArchived, outside);
                                        fs::create_symlink(outside, sArchived);
                                        return TFileIoSeam{};
                                    },
                                    "backup source is not a regular file.",
                                    [](const std::string& sArchived, const std::string&) {
                                        return "Error - not a regular file " + sArchived;
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<TRestoreFault>& param) { return param.param.name; });

} // namespace
