#include "tests/support/DatabaseSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/backup/BackupJob.h"
#include "worker/backup/BackupValidation.h"
#include "worker/jobrecord/JobAbort.h"
#include "worker/jobrecord/JobStatusTrail.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How a copy goes wrong.
enum TCopyFaultKind {
    cfReadError,  // the source becomes unreadable part of the way through
    cfDiskFull,   // the archive's disk fills up
    cfShortWrite, // the disk takes less than it says
    cfTruncated   // another program cuts the source short while it is read
};

TFileIoSeam FaultSeam(TCopyFaultKind kind, const std::string& sVictim) {
    TFileIoSeam seam;
    const auto victim = [sVictim](int fd) { return EndsWith(PathOfFd(fd), "/" + sVictim); };
    switch (kind) {
    case cfReadError:
        // Small reads, so that the victim fails after its first bytes were copied.
        seam.read = [victim](int fd, void* b, size_t n) -> ssize_t {
            if (victim(fd) && ::lseek(fd, 0, SEEK_CUR) > 0) {
                errno = EIO;
                return -1;
            }
            return ::read(fd, b, std::min<size_t>(n, 4096));
        };
        break;
    case cfDiskFull:
        // Room for a few small files, then none.
        seam.write = [room = std::make_shared<std::atomic<size_t>>(30000)](int fd, const void* b,
                                                                           size_t n) -> ssize_t {
            const size_t left = room->load();
            if (left == 0) {
                errno = ENOSPC;
                return -1;
            }
            const size_t take = std::min(n, left);
            room->store(left - take);
            return ::write(fd, b, take);
        };
        break;
    case cfTruncated:
        seam.read = [victim](int fd, void* b, size_t n) -> ssize_t {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (victim(fd) && at > 0 && ::truncate(PathOfFd(fd).c_str(), at) != 0)
                return -1;
            return ::read(fd, b, std::min<size_t>(n, 4096));
        };
        break;
    case cfShortWrite:
        seam.write = [victim](int fd, const void* b, size_t n) -> ssize_t {
            if (victim(fd) && n > 1)
                return ::write(fd, b, n - 1) < 0 ? -1 : static_cast<ssize_t>(n);
            return ::write(fd, b, n);
        };
        break;
    }
    return seam;
}

struct TCopyFault {
    const char* name;
    TCopyFaultKind kind;
    bool running;
    std::string info;
    // The worker's log line that names the cause.
    std::function<std::string(const std::string& sSource)> cause;
    // What the failed file's activity row adds to its name.
    std::string rowSuffix = "";
};

void PrintTo(const TCopyFault& fault, std::ostream* os) {
    *os << fault.name;
}

// A file that cannot be copied whole fails the backup: the files after it are passed over and the job
// ends with its failure text; the digest of a failed copy is never recorded. One file at a time, so that
// no file after it is under way (several at once are tested with the parallel backup).
class BackupCopyFaultTest : public ::testing::TestWithParam<TCopyFault> {
protected:
    TBackupFixtureState backup;
};

TEST_P(BackupCopyFaultTest, FailedFileEndsTheBackupAsFailed) {
    const TCopyFault& fault = GetParam();
    const std::string victim = fault.kind == cfDiskFull ? "" : "Virtual Disk-s002.vmdk";
    if (fault.running)
        backup.vmware.Start(backup.sVmx);
    const TFileIoSeam seam = FaultSeam(fault.kind, victim);
    ProcessBackupJob(OnDemandJob(backup.sVmx), &seam, 1);

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, fault.info);
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_FALSE(backup.HasTemporarySnapshot());
    // The metadata marks an archive that holds every file; a failed copy leaves it out.
    EXPECT_FALSE(fs::exists(archive.TargetPath + "job.metadata"));

    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(archive.ID);
    ASSERT_FALSE(rows.empty());
    const TBackupArchiveDetailRecord& failed = rows.back();
    EXPECT_EQ(failed.Hash, "");
    EXPECT_EQ(failed.HashType, 0);
    if (!victim.empty()) {
        EXPECT_EQ(failed.FileName, victim);
    }
    const std::vector<std::string> log = backup.LogRows();
    EXPECT_TRUE(HasLine(log, "5,2,1," + failed.FileName + fault.rowSuffix)) << failed.FileName;
    EXPECT_FALSE(HasLine(log, "8,1,0,Finished"));
    EXPECT_FALSE(HasLine(log, "8,1,0,Finished."));
    EXPECT_EQ(log.back(), "8,2,0," + fault.info);
    // Every file before the failed one is a verified copy; nothing after it was copied.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_EQ(rows[i].Hash, Md5OfFile(archive.TargetPath + StoredFileName(rows[i].FileName)))
            << rows[i].FileName;
    const std::string source = ExtractFilePath(backup.sVmx) + failed.FileName;
    EXPECT_TRUE(HasLine(TBackupFixtureState::SysLog(), fault.cause(source))) << fault.cause(source);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BackupCopyFaultTest,
    ::testing::Values(
        TCopyFault{"UnreadableSourceShutDown", cfReadError, false, "Could not copy all files.",
                   [](const std::string& s) {
                       return "Error: unable to copy " + s + ": read error: Input/output error";
                   }},
        TCopyFault{"UnreadableSourceRunning", cfReadError, true, "Failed, unable to copy all files.",
                   [](const std::string& s) {
                       return "Error: unable to copy " + s + ": read error: Input/output error";
                   }},
        TCopyFault{"DiskFullShutDown", cfDiskFull, false, "Could not copy all files.",
                   [](const std::string& s) {
                       return "Error: unable to copy " + s + ": write error: No space left on device";
                   }},
        TCopyFault{"DiskFullRunning", cfDiskFull, true, "Failed, unable to copy all files.",
                   [](const std::string& s) {
                       return "Error: unable to copy " + s + ": write error: No space left on device";
                   }},
        TCopyFault{"ShortCopyShutDown", cfShortWrite, false, "Could not copy all files.",
                   [](const std::string&) {
                       return std::string(
                           "Error: copied file is not the correct size. Perhaps disk is full?");
                   }},
        // The copy holds the bytes read, which match neither the file before nor after its change.
        TCopyFault{"TruncatedSourceShutDown", cfTruncated, false, "Could not copy all files.",
                   [](const std::string& s) { return "Error: " + s + " changed while it was copied."; },
                   " changed while it was copied."}),
    [](const ::testing::TestParamInfo<TCopyFault>& param) { return param.param.name; });

// A file of the bundle under a name that an archive cannot hold (a control character in it) is never
// written to the backup disk: it fails its file, and with it the backup.
TEST(BackupFileNameTest, AFileWhoseNameIsNotPlainFailsTheBackup) {
    TBackupFixtureState backup;
    const std::string name = "notes\tcopy.log";
    WriteFileText(ExtractFilePath(backup.sVmx) + name, "notes");
    ProcessBackupJob(OnDemandJob(backup.sVmx), nullptr, 1);

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, "Could not copy all files.");
    EXPECT_TRUE(HasLine(backup.LogRows(), "5,2,1," + name + " is not a plain name."));
    EXPECT_TRUE(
        HasLine(TBackupFixtureState::SysLog(),
                "Error: the file name \"notes\\x09copy.log\" is not a plain name and is not copied."));
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(archive.ID))
        EXPECT_NE(row.FileName, name);
    EXPECT_FALSE(fs::exists(archive.TargetPath + name));
}

// An exception in the middle of a hot backup: the snapshot this job took is removed, the job is recorded
// as aborted and the current job cleared before the exception ends the launch.
TEST(BackupAbortTest, EscapingExceptionRemovesTheSnapshotAndRecordsTheJob) {
    TBackupFixtureState backup;
    backup.vmware.Start(backup.sVmx);
    const std::string database = backup.db.sandbox.DatabasePath();
    auto broken = std::make_shared<std::atomic<bool>>(false);
    TFileIoSeam seam;
    // While a disk file copies, another program damages the database under the worker.
    seam.write = [database, broken](int fd, const void* b, size_t n) -> ssize_t {
        if (EndsWith(PathOfFd(fd), "/Virtual Disk-s001.vmdk") && !broken->exchange(true)) {
            const TOtherConnection other = OpenOtherConnection(database);
            sqlite3_busy_timeout(other.get(), 10000);
            sqlite3_exec(other.get(), "ALTER TABLE \"BackupArchiveDetails\" RENAME TO \"Gone\"", nullptr,
                         nullptr, nullptr);
        }
        return ::write(fd, b, n);
    };
    EXPECT_THROW(ProcessBackupJob(OnDemandJob(backup.sVmx), &seam), EJobAborted);

    ASSERT_TRUE(broken->load());
    EXPECT_FALSE(backup.HasTemporarySnapshot());
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_TRUE(StartsWith(archive.Info, "Aborted: ")) << archive.Info;
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    const std::vector<std::string> log = TBackupFixtureState::SysLog();
    EXPECT_TRUE(HasLine(log, "The backup job ends early, removing its snapshot: " + backup.sVmx));
    EXPECT_EQ(log.back(), "");
}

// A machine with a lock in its folder that vmrun reported as shut down is only copied while vmrun still
// answers: when it stops answering before the copy, the machine may have started and is not copied live.
TEST(BackupRunningStateTest, ShutDownCopyIsRefusedWhenVmrunStopsAnswering) {
    TBackupFixtureState backup;
    fs::create_directories(backup.sVmx + ".lck");
    const std::string calls = backup.db.sandbox.Base() + "/vmrun-calls";
    sVmrunPath = backup.db.sandbox.Base() + "/vmrun";
    WriteScript(sVmrunPath, "#!/bin/sh\nif [ ! -e '" + calls + "' ]; then : > '" + calls +
                                "'; echo 'Total running VMs: 0'; fi\n");
    ProcessBackupJob(OnDemandJob(backup.sVmx));

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, cRunningStateUnknownReason);
    EXPECT_EQ(archive.FileCount, 0);
    EXPECT_EQ(TBackupFixtureState::ArchivedFiles(archive.TargetPath), std::vector<std::string>{});
}

struct TEarlyEnding {
    const char* name;
    TSampleKeys extraVmx;
    // Changes the sandbox and gives the machine to back up.
    std::function<std::string(TBackupFixtureState&)> arrange;
    std::function<std::string(const TBackupFixtureState&)> info;
    bool archiveRow;
};

void PrintTo(const TEarlyEnding& ending, std::ostream* os) {
    *os << ending.name;
}

class BackupEarlyEndingTest : public ::testing::TestWithParam<TEarlyEnding> {};

// Endings before anything is copied: each is recorded with its reason, and only a refused machine gets an
// archive row, on the default target without a folder.
TEST_P(BackupEarlyEndingTest, EndsWithItsReasonBeforeCopying) {
    const TEarlyEnding& ending = GetParam();
    TSampleMachine vm = StandardSampleMachine("Win 10");
    vm.extraVmx = ending.extraVmx;
    TBackupFixtureState backup(vm);
    const std::string vmx = ending.arrange(backup);
    const std::string info = ending.info(backup);
    ProcessBackupJob(OnDemandJob(vmx));

    EXPECT_EQ(backup.LogRows().back(), "8,2,0," + info);
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    ASSERT_EQ(backup.LastArchiveID(), ending.archiveRow ? 1 : 0);
    if (ending.archiveRow) {
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(1);
        EXPECT_EQ(archive.Status, bsFailed);
        EXPECT_EQ(archive.Info, info);
        EXPECT_EQ(archive.Volume, backup.sVolume);
        EXPECT_EQ(archive.TargetPath, "");
        EXPECT_EQ(archive.TotalSize, 0u);
    }
    const std::vector<std::string> log = TBackupFixtureState::SysLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.back(), "");
    EXPECT_TRUE(HasLine(log, "Starting Backup Job"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BackupEarlyEndingTest,
    ::testing::Values(TEarlyEnding{"Refused",
                                   {{"rollingTier0.live", "TRUE"}},
                                   [](TBackupFixtureState& b) { return b.sVmx; },
                                   [](const TBackupFixtureState&) { return std::string(cAutoProtectReason); },
                                   true},
                      TEarlyEnding{"NoFiles",
                                   {},
                                   [](TBackupFixtureState& b) {
                                       const std::string gone =
                                           b.db.sandbox.Home() + "/Gone.vmwarevm/Gone.vmx";
                                       TAppDB::AddVirtualMachine("uuid-gone", gone, "Gone", false);
                                       return gone;
                                   },
                                   [](const TBackupFixtureState&) {
                                       return std::string("No files found for the VM.");
                                   },
                                   false},
                      TEarlyEnding{"NoTarget",
                                   {},
                                   [](TBackupFixtureState& b) {
                                       fs::remove_all(b.sVolume + "/Tolvane");
                                       return b.sVmx;
                                   },
                                   [](const TBackupFixtureState& b) {
                                       return "Unable to create target path under Volume " + b.sVolume;
                                   },
                                   false}),
    [](const ::testing::TestParamInfo<TEarlyEnding>& param) { return param.param.name; });

TEST(BackupWithoutMachineTest, EmptyConfigurationPathDoesNothingAtAll) {
    TBackupFixtureState backup;
    ProcessBackupJob(OnDemandJob(""));
    EXPECT_EQ(backup.LogRows(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(sSystemLogPath + sSystemLogFileName));
}

} // namespace
