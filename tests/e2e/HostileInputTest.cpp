#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBEmailSettings.h"
#include "db/AppDBSystem.h"
#include "db/AppDBWorkQueue.h"
#include "db/SqlStatement.h"
#include "ini/FileSizeLimits.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const std::string& sPath) {
    struct stat st {};
    return ::lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void PlantPipe(const std::string& sPath) {
    fs::remove(sPath);
    ASSERT_EQ(::mkfifo(sPath.c_str(), 0600), 0) << sPath;
}

// A mail after each successful backup, with a login (its password stored protected by the secret key), to
// the server on this port of this computer.
void StoreMailWithLogin(int iPort) {
    TEmailSettingsItem mail;
    mail.smtpServer = "127.0.0.1";
    mail.smtpServerPort = iPort;
    mail.senderAddress = "backup@example.test";
    mail.recipientAddress = "me@example.test";
    mail.smtpLoginID = "backup";
    mail.smtpPassword = "secret";
    mail.emailOnSuccess = true;
    mail.emailSuccess = "Backup OK";
    TAppDB::updateEmailSettings(mail);
}

// The archive of a first backup, for a test to spoil.
void BackUpOnce(const TBackupFixtureState& backup, TBackupArchiveRecord& archive) {
    backup.QueueOnDemandBackup();
    ASSERT_EQ(backup.RunWorker().iExitCode, 0);
    archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    ASSERT_EQ(archive.Status, bsSuccess) << archive.Info;
}

// A restore of the archive into a new folder and a second backup, run by the worker; the second backup's
// archive.
void RestoreAndBackUpAgain(const TBackupFixtureState& backup, int iArchiveID, int iTimeoutSeconds,
                           TBackupArchiveRecord& second) {
    TAppDB::SystemSetUserID(CurrentUserName(), "", "");
    const std::string restoreFolder = backup.db.sandbox.Base() + "/Restores";
    fs::create_directories(restoreFolder);
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, iArchiveID, 0, restoreFolder, jtRestore, Now());
    TAppDB::AddVMJobToQueue(backup.sVmx, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(Now(), 1));
    const TChildResult run = backup.RunWorker(3, 10, std::nullopt, {}, iTimeoutSeconds);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;
    second = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
}

// A pipe named like a disk file of the bundle would block the worker for good if it were opened to be
// read: the backup fails that file with its reason and ends.
TEST(HostileInputTest, PipeInTheBundleFailsItsFileAndTheJobEnds) {
    TBackupFixtureState backup;
    const std::string pipe = "Virtual Disk-s002.vmdk";
    PlantPipe(ExtractFilePath(backup.sVmx) + pipe);
    backup.QueueOnDemandBackup();
    const TChildResult run = backup.RunWorker(3, 10, std::nullopt, {}, 60);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(backup.LastArchiveID());
    EXPECT_EQ(archive.Status, bsFailed);
    EXPECT_EQ(archive.Info, "Could not copy all files.");
    EXPECT_TRUE(HasLine(backup.LogRows(), "5,2,1," + pipe + " is not a regular file."));
    EXPECT_FALSE(fs::exists(archive.TargetPath + pipe));
}

// Pipes planted on the backup disk where the worker reads and rewrites metadata files, and where a
// restore reads an archive's metadata: nothing waits on them, the metadata is written anew beside them
// and the archive whose metadata is a pipe counts as unfinished.
TEST(HostileInputTest, PipesAtMetadataNamesOnTheBackupDiskHoldNothingUp) {
    TBackupFixtureState backup;
    TBackupArchiveRecord first;
    ASSERT_NO_FATAL_FAILURE(BackUpOnce(backup, first));
    const std::string machineFolder = fs::path(first.TargetPath).parent_path().parent_path().parent_path();
    const std::vector<std::string> pipes = {machineFolder + "/vminfo.metadata",
                                            machineFolder + "/Win 10.hint",
                                            first.TargetPath + "job.metadata"};
    for (const std::string& pipe : pipes)
        PlantPipe(pipe);
    TBackupArchiveRecord second;
    ASSERT_NO_FATAL_FAILURE(RestoreAndBackUpAgain(backup, first.ID, 60, second));

    EXPECT_EQ(TAppDB::BARecordforArchiveID(first.ID).Info, "Restore failed, the archive is incomplete.");
    EXPECT_EQ(second.Status, bsSuccess) << second.Info;
    EXPECT_TRUE(IsRegularFile(pipes[0]));
    EXPECT_TRUE(IsRegularFile(pipes[1]));
}

// A settings file and an archive's metadata file far larger than any real one (sparse, so they cost no
// disk): neither is read, each counts as damaged with a line in the worker's log, and the jobs go on (the
// restore takes its files and digests from the database, the metadata only tells how the backup ran).
TEST(HostileInputTest, OversizedFilesAreNotReadAndCountAsDamaged) {
    TBackupFixtureState backup;
    TBackupArchiveRecord first;
    ASSERT_NO_FATAL_FAILURE(BackUpOnce(backup, first));
    const struct {
        std::string path;
        size_t limit;
    } oversized[] = {{backup.db.sandbox.UserAppSupportPath() + "generalSettings.ini", cMaxSettingsFileBytes},
                     {first.TargetPath + "job.metadata", cMaxJobMetaDataBytes}};
    for (const auto& file : oversized) {
        if (!fs::exists(file.path))
            WriteFileText(file.path, "");
        fs::resize_file(file.path, file.limit + 1);
    }
    TBackupArchiveRecord second;
    ASSERT_NO_FATAL_FAILURE(RestoreAndBackUpAgain(backup, first.ID, 120, second));

    EXPECT_EQ(TAppDB::BARecordforArchiveID(first.ID).Info, "Restored");
    EXPECT_EQ(second.Status, bsSuccess) << second.Info;
    for (const auto& file : oversized)
        EXPECT_TRUE(HasLine(backup.WorkerLog(), file.path + " is larger than " + std::to_string(file.limit) +
                                                    " bytes; it is not read and counts as damaged."))
            << file.path;
}

// A pipe where the key of the stored mail password belongs would block the worker for good when it reads
// the mail settings after a backup: it is refused like any file that is not a key, and the worker goes on.
TEST(HostileInputTest, PipeInPlaceOfTheSecretKeyHoldsNothingUp) {
    TBackupFixtureState backup;
    StoreMailWithLogin(1);
    const std::string key = backup.db.sandbox.UserAppSupportPath() + "secret.key";
    ASSERT_TRUE(fs::exists(key));
    PlantPipe(key);
    backup.QueueOnDemandBackup();
    const TChildResult run = backup.RunWorker(3, 10, std::nullopt, {}, 60);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    EXPECT_EQ(TAppDB::BARecordforArchiveID(backup.LastArchiveID()).Status, bsSuccess);
    EXPECT_TRUE(
        HasLine(backup.WorkerLog(), "Unable to recover the SMTP password in readEmailSettings: the key "
                                    "file " +
                                        key + " is not a key"));
}

// A mail server that offers no login while the settings hold one gets no notification: the mail would go
// without the login. The job's trail records why, and the job itself is not affected.
TEST(HostileInputTest, AServerThatOffersNoLoginGetsNoNotification) {
    TBackupFixtureState backup;
    TSmtpTestServer server(backup.db.core.temp.File("smtp"), {"plain", "", "", "", "", true});
    StoreMailWithLogin(server.Port());
    backup.QueueOnDemandBackup();
    const TChildResult run = backup.RunWorker();
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    EXPECT_EQ(TAppDB::BARecordforArchiveID(backup.LastArchiveID()).Status, bsSuccess);
    EXPECT_TRUE(HasLine(backup.LogRows(), "8,2,1,Error while trying to connect to email server, unable to "
                                          "authenticate."));
    EXPECT_EQ(server.Events(), std::vector<std::string>{"connect"});
    EXPECT_TRUE(server.Messages().empty());
}

// Control bytes and invalid UTF-8 in a machine's path (the database holds what a user wrote) reach the
// worker's log only as visible escapes: the log stays UTF-8 text with no byte a terminal would act on.
TEST(HostileInputTest, ControlBytesReachTheLogOnlyAsEscapes) {
    TBackupFixtureState backup(StandardSampleMachine("Win\x1B[2J\xFF\t\x7F 10"));
    backup.QueueOnDemandBackup();
    ASSERT_EQ(backup.RunWorker().iExitCode, 0);

    const std::string raw = ReadFileText(backup.db.sandbox.WorkerLogFile());
    EXPECT_TRUE(IsValidUtf8(raw));
    for (const char c : raw)
        ASSERT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7F')
            << "control byte " << static_cast<int>(static_cast<unsigned char>(c));
    std::string shown = backup.sVmx;
    ReplaceAll(shown, "Win\x1B[2J\xFF\t\x7F 10", "Win\\x1B[2J\\xFF\\x09\\x7F 10");
    EXPECT_TRUE(HasLine(backup.WorkerLog(), "Starting backup job for " + shown)) << shown;
}

// Queue rows that can never run are removed as the search meets them, each with one line in the worker's
// log; the valid row behind each one runs. A number that does not fit its field would otherwise wrap and
// name another machine or archive.
TEST(HostileInputTest, DamagedQueueRowsGoAndTheRowsBehindThemRun) {
    TBackupFixtureState backup;
    const std::string volume = backup.sVolume;
    const int kept =
        TAppDB::AddBackupArchive(backup.sVmx, 0, bsSuccess, volume,
                                 volume + "/Tolvane/Archive/x/001/OnDemand/kept/", stOnDemand, 0, Now());
    ASSERT_EQ(kept, 1);
    const int64_t big = int64_t{1} << 32;
    const struct {
        const char* what;
        std::optional<int64_t> id; // the row's own identifier when it is not the next one
        const char* dateTime;      // nullptr: NULL
        int64_t jobType, vmid, archiveID;
    } damaged[] = {
        {"no job type", {}, "", 0, 1, 0},
        {"a job type above 7", {}, "", 9, 1, 7},
        {"a negative job type", {}, "", -4, 1, 7},
        {"a job type that wraps to an on-demand backup", {}, "", big + 2, 1, 0},
        {"a due time that is no time", {}, "tomorrow", jtUnZip, 1, 7},
        {"no due time", {}, nullptr, jtUnZip, 1, 7},
        {"an archive that wraps to archive 1", {}, "", jtDelete, 1, big + 1},
        {"a machine that wraps to machine 1", {}, "", jtOnDemand, big + 1, 0},
        {"a negative row identifier", -7, "", jtDelete, 1, kept},
    };
    const TDateTime start = IncMilliSeconds(Now(), -60'000);
    TSqlStatement insert(
        TAppDB::Connection(),
        "INSERT INTO \"WorkQueue\" (\"ID\", \"DateTime\", \"JobType\", \"VMID\", \"ArchiveID\") "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    const auto add = [&](std::optional<int64_t> id, std::optional<std::string> due, int64_t type,
                         int64_t vmid, int64_t archive) {
        insert.Reset();
        if (id)
            insert.Bind(1, *id);
        else
            insert.BindNull(1);
        if (due)
            insert.Bind(2, *due);
        else
            insert.BindNull(2);
        insert.Bind(3, type).Bind(4, vmid).Bind(5, archive).Execute();
    };
    int valid = 0;
    for (const auto& row : damaged) {
        const TDateTime at = IncMilliSeconds(start, 10 * valid);
        const std::string due = row.dateTime && *row.dateTime ? row.dateTime : DateTimeToISO(at);
        add(row.id, row.dateTime ? std::optional<std::string>(due) : std::nullopt, row.jobType, row.vmid,
            row.archiveID);
        // A decompression of an archive that lists no files: a job that runs and fails at once (the rows of
        // an archive that is gone would all go with the first). The first has an identifier beyond 32 bits.
        ++valid;
        TSqlStatement(TAppDB::Connection(),
                      "INSERT INTO \"BackupArchive\" (\"ID\", \"Status\") VALUES (?1, ?2)")
            .Bind(1, 900 + valid)
            .Bind(2, static_cast<int>(bsSuccess))
            .Execute();
        const std::optional<int64_t> id =
            valid == 1 ? std::optional<int64_t>(int64_t{1} << 40) : std::nullopt;
        add(id, DateTimeToISO(IncMilliSeconds(at, 1)), jtUnZip, 1, 900 + valid);
    }
    const TChildResult run = backup.RunWorker(valid + 3);
    ASSERT_EQ(run.iExitCode, 0) << run.sOutput;

    const std::vector<std::string> rows = backup.LogRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "8,2,0,Decompress failed"), valid);
    EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 0);
    const std::vector<std::string> log = backup.WorkerLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.ends_with(", the entry is removed."); }),
              static_cast<long>(std::size(damaged)));
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(kept);
    EXPECT_EQ(archive.Status, bsSuccess);
    EXPECT_EQ(backup.db.QueryInt("SELECT count(*) FROM \"BackupArchive\""), 1 + valid);
    EXPECT_FALSE(HasLine(rows, "1,1,0,backup"));
    EXPECT_FALSE(HasLine(rows, "1,1,0,delete"));
}

} // namespace
