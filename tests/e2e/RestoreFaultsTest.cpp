#include "tests/support/worker/BackupSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/backup/BackupJob.h"
#include "worker/common/ArchiveFiles.h"
#include "worker/restore/RestoreJob.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string cVictim = "Virtual Disk-s001.vmdk";

struct TRestoreFault {
    const char* name;
    // Damages the archive before the restore, or gives the seam that damages the restored copy.
    std::function<TFileIoSeam(const std::string& sArchivedVictim)> arrange;
    bool bReadDigestDiffers; // the archived file's bytes as read differ from the saved ones
};

void PrintTo(const TRestoreFault& fault, std::ostream* os) {
    *os << fault.name;
}

// A restore checks the archive's bytes as they are read and the copy as it is read back after its write:
// damage on either side fails that file, with its activity row, and the restore as a whole.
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

    const struct passwd* pw = ::getpwuid(::geteuid());
    TAppDB::SystemSetUserID(pw ? pw->pw_name : "", "staff", "");
    const TFileIoSeam seam = GetParam().arrange(archive.TargetPath + StoredFileName(cVictim));
    job.JobType = jtRestore;
    job.ArchiveID = archive.ID;
    job.sTarget = backup.db.sandbox.Home() + "/Restores";
    fs::create_directories(job.sTarget);
    ProcessRestoreJob(job, &seam);

    EXPECT_EQ(TAppDB::BARecordforArchiveID(archive.ID).Info, "Restore failed tests");
    const std::vector<std::string> rows = backup.LogRows();
    const auto has = [&](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    EXPECT_TRUE(has("7,2,1," + cVictim + " md5 sum failed comparison."));
    EXPECT_FALSE(has("7,2,1," + cVictim + " file size differs from original."));
    EXPECT_TRUE(has("7,1,1," + backup.machine.VmxName()));
    const std::vector<std::string> log = TBackupFixtureState::SysLog();
    const auto mismatch = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
        return StartsWith(line, "md5 sum mismatch " + cVictim + " \"" + saved + "\" <> ");
    });
    EXPECT_NE(mismatch, log.end());
    const bool readLine = std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return StartsWith(line, "md5 sum of the archived file as read ");
    });
    EXPECT_EQ(readLine, !GetParam().bReadDigestDiffers);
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
                                    true},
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
                                    false}),
    [](const ::testing::TestParamInfo<TRestoreFault>& param) { return param.param.name; });

} // namespace
