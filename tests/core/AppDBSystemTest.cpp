/*
 * Tests the System table through the TAppDB accessors, on a database prepared by
 * TDatabaseFixtureState. Most tests set a value through a TAppDB writer and read it back two ways:
 * through the matching reader, and as raw text through the Column helper. That checks both the API
 * result and the stored form, such as "Y" or "N". The cases cover the user identity, the
 * current-job columns, the last-backup columns, the two counters, the default target and the
 * behaviour with the row missing. The last test forks a worker so that two processes write
 * different columns of the row at the same time.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBEmailSettings.h"
#include "db/AppDBSystem.h"

#include <gtest/gtest.h>

namespace {

class AppDBSystemTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;

    // Reads one column of the System table as raw text, bypassing TAppDB's readers. The name is
    // placed inside double quotes as an SQL identifier, so callers pass only fixed column names.
    std::string Column(const std::string& sColumn) const {
        return db.QueryText("SELECT \"" + sColumn + "\" FROM \"System\"");
    }
};

TEST_F(AppDBSystemTest, UserIsStoredUnlessTheNameIsEmpty) {
    TAppDB::SystemSetUserID("anna", "staff", "Anna Berg");
    EXPECT_EQ(TAppDB::SystemGetUserID(), "anna");
    EXPECT_EQ(Column("DefaultGroup"), "staff");
    EXPECT_EQ(Column("FullName"), "Anna Berg");

    // An empty user name turns the whole call into a no-op. The group and full name are not
    // written either, even though they are not empty.
    TAppDB::SystemSetUserID("", "wheel", "Nobody");
    EXPECT_EQ(TAppDB::SystemGetUserID(), "anna");
    EXPECT_EQ(Column("DefaultGroup"), "staff");
    EXPECT_EQ(Column("FullName"), "Anna Berg");
}

TEST_F(AppDBSystemTest, ActiveJobIsStampedWithTheStartAndKeepsTheProgress) {
    // Progress is set before the job starts, to show that starting a job leaves the stored
    // progress of 42 in place.
    TAppDB::updateCurrentJobProgress(42);
    // These two values bracket the call. As fixed-width ISO texts they sort in time order as plain
    // strings, which the range checks below rely on.
    const std::string before = DateTimeToISOZ(Now());
    TAppDB::updateCurrentJob(true, 17, "/vms/a b.vmwarevm/a b.vmx", jtZip);
    const std::string after = DateTimeToISOZ(Now());

    const TJobStatus job = TAppDB::readCurrentJob();
    EXPECT_TRUE(job.JobActive);
    EXPECT_EQ(Column("currentJobActive"), "Y");
    EXPECT_EQ(job.JobArchiveID, 17);
    EXPECT_EQ(job.JobVmx, "/vms/a b.vmwarevm/a b.vmx");
    EXPECT_EQ(job.JobType, jtZip);
    EXPECT_EQ(job.JobProgress, 42);
    EXPECT_FALSE(job.JobCancelled);
    // A local time with "Z", read back as stored.
    ASSERT_TRUE(ISOToDateTime(job.JobStartTime).has_value()) << job.JobStartTime;
    EXPECT_TRUE(job.JobStartTime.ends_with("Z"));
    EXPECT_GE(job.JobStartTime, before);
    EXPECT_LE(job.JobStartTime, after);
}

TEST_F(AppDBSystemTest, InactiveJobClearsOnlyTheStartTime) {
    TAppDB::updateCurrentJob(true, 5, "/vms/x.vmx", jtRestore);
    TAppDB::updateCurrentJobProgress(80);
    // Stopping the job still writes the new archive, path and type. It clears only the start time
    // and keeps the progress of 80 that was set while the job was running.
    TAppDB::updateCurrentJob(false, 9, "/vms/y.vmx", jtDelete);

    const TJobStatus job = TAppDB::readCurrentJob();
    EXPECT_FALSE(job.JobActive);
    EXPECT_EQ(Column("currentJobActive"), "N");
    EXPECT_EQ(job.JobStartTime, "");
    EXPECT_EQ(job.JobArchiveID, 9);
    EXPECT_EQ(job.JobVmx, "/vms/y.vmx");
    EXPECT_EQ(job.JobType, jtDelete);
    EXPECT_EQ(job.JobProgress, 80);
}

TEST_F(AppDBSystemTest, FlagsReadTrueOnlyForExactlyY) {
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"Y", true}, {"y", false}, {"Yes", false}, {" Y", false}, {"N", false}, {"", false}};
    for (const auto& c : cases) {
        // The same text goes into all three flag columns at once, so one stored value is checked
        // through both readCurrentJob and readLastBackupStatus. Only the exact "Y" reads true;
        // lower case, a longer word or a leading blank does not.
        TSqlStatement q(TAppDB::Connection(), "UPDATE \"System\" SET \"currentJobActive\" = ?1, "
                                              "\"currentJobCancelled\" = ?1, \"lastJobOK\" = ?1");
        q.Bind(1, std::string(c.stored)).Execute();
        const TJobStatus job = TAppDB::readCurrentJob();
        EXPECT_EQ(job.JobActive, c.expected) << c.stored;
        EXPECT_EQ(job.JobCancelled, c.expected) << c.stored;
        EXPECT_EQ(TAppDB::readLastBackupStatus().JobOK, c.expected) << c.stored;
    }
}

TEST_F(AppDBSystemTest, LastBackupKeepsItsTimeWithZ) {
    // The 250 milliseconds must survive the round trip, so the stored time ends in 14:05:09.250Z.
    const TDateTime when = EncodeDateTime({2024, 3, 1, 14, 5, 9, 250});
    TAppDB::updateLastBackupStatus(true, when, "Build server");
    TLastJob last = TAppDB::readLastBackupStatus();
    EXPECT_TRUE(last.JobOK);
    EXPECT_EQ(last.JobTime, "2024-03-01T14:05:09.250Z");
    EXPECT_EQ(last.JobName, "Build server");

    // Writing again with the same time overwrites the flag and the name, and the flag is stored as
    // "N".
    TAppDB::updateLastBackupStatus(false, when, "Other");
    last = TAppDB::readLastBackupStatus();
    EXPECT_FALSE(last.JobOK);
    EXPECT_EQ(Column("lastJobOK"), "N");
    EXPECT_EQ(last.JobName, "Other");
}

TEST_F(AppDBSystemTest, CountersIgnoreMinusOneOnly) {
    TAppDB::setLastScheduleID(7);
    TAppDB::setLastJobID(12);
    // -1 means leave the counter alone, so 7 and 12 remain. 0 is an ordinary value and is written.
    TAppDB::setLastScheduleID(-1);
    TAppDB::setLastJobID(-1);
    EXPECT_EQ(TAppDB::readLastScheduleID(), 7);
    EXPECT_EQ(TAppDB::readLastJobID(), 12);
    TAppDB::setLastScheduleID(0);
    TAppDB::setLastJobID(0);
    EXPECT_EQ(TAppDB::readLastScheduleID(), 0);
    EXPECT_EQ(TAppDB::readLastJobID(), 0);
}

TEST_F(AppDBSystemTest, DefaultTargetCanBeCleared) {
    // Quotes and a semicolon in the path come back unchanged. Setting the empty text afterwards
    // clears the value rather than being skipped.
    TAppDB::setDefaultTarget("/Volumes/Backup 'A'; \"B\"");
    EXPECT_EQ(TAppDB::readDefaultTarget(), "/Volumes/Backup 'A'; \"B\"");
    TAppDB::setDefaultTarget("");
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");
}

TEST_F(AppDBSystemTest, WithoutTheRowWritersChangeNothingAndReadersGiveDefaults) {
    // With the row deleted, every writer below finds nothing to update and must not insert a row.
    // The readers then return zero or empty defaults, with jtUndefined as the job type.
    db.Exec("DELETE FROM \"System\"");
    TAppDB::SystemSetUserID("anna", "staff", "Anna");
    TAppDB::updateCurrentJob(true, 3, "/vms/x.vmx", jtBackup);
    TAppDB::updateCurrentJobProgress(10);
    TAppDB::updateLastBackupStatus(true, Now(), "x");
    TAppDB::setLastScheduleID(4);
    TAppDB::setLastJobID(4);
    TAppDB::setDefaultTarget("/Volumes/T");
    TEmailSettingsItem email;
    email.smtpServer = "mail.example.org";
    TAppDB::updateEmailSettings(email);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"System\""), 0);

    EXPECT_EQ(TAppDB::SystemGetUserID(), "");
    const TJobStatus job = TAppDB::readCurrentJob();
    EXPECT_FALSE(job.JobActive);
    EXPECT_EQ(job.JobArchiveID, 0);
    EXPECT_EQ(job.JobVmx, "");
    EXPECT_EQ(job.JobType, jtUndefined);
    EXPECT_EQ(job.JobProgress, 0);
    const TLastJob last = TAppDB::readLastBackupStatus();
    EXPECT_FALSE(last.JobOK);
    EXPECT_EQ(last.JobTime, "");
    EXPECT_EQ(TAppDB::readLastScheduleID(), 0);
    EXPECT_EQ(TAppDB::readLastJobID(), 0);
    EXPECT_EQ(TAppDB::readDefaultTarget(), "");
    EXPECT_EQ(TAppDB::readEmailSettings().smtpServer, "");
}

// The worker and the desktop application write the same row at the same time through their own
// connections; neither may undo the columns of the other.
TEST_F(AppDBSystemTest, TwoProgramsWritingTheRowKeepEachOthersColumns) {
    constexpr int cRounds = 150;
    // The parent's connection is closed before the fork so the child does not carry it over; each
    // process then opens its own connection on first use.
    TAppDB::disconnectSQLDatabase();
    // The child writes only the job and last-backup columns, and the parent writes only the user,
    // target, counters and mail settings. A write that carried old values of the other process's
    // columns would undo them, and the final checks would see an earlier round.
    TForkedChild worker([] {
        for (int i = 1; i <= cRounds; ++i) {
            TAppDB::updateCurrentJob(true, i, "/vms/" + std::to_string(i) + ".vmx", jtZip);
            TAppDB::updateCurrentJobProgress(i % 101);
            TAppDB::updateLastBackupStatus(i % 2 == 0, EncodeDate(2024, 1, 1), "vm" + std::to_string(i));
        }
        return true;
    });
    for (int i = 1; i <= cRounds; ++i) {
        TAppDB::SystemSetUserID("user" + std::to_string(i), "staff", "User");
        TAppDB::setDefaultTarget("/Volumes/T" + std::to_string(i));
        TAppDB::setLastScheduleID(i);
        TAppDB::setLastJobID(i);
        TEmailSettingsItem email;
        email.smtpServer = "smtp" + std::to_string(i);
        email.smtpPassword = "pw" + std::to_string(i);
        TAppDB::updateEmailSettings(email);
    }
    // The child must finish cleanly before its last values are checked.
    ASSERT_EQ(worker.Wait(), 0);

    const TJobStatus job = TAppDB::readCurrentJob();
    EXPECT_TRUE(job.JobActive);
    EXPECT_EQ(job.JobArchiveID, cRounds);
    EXPECT_EQ(job.JobVmx, "/vms/" + std::to_string(cRounds) + ".vmx");
    EXPECT_EQ(job.JobType, jtZip);
    // 150 % 101 is 49, the progress written in the worker's last round.
    EXPECT_EQ(job.JobProgress, cRounds % 101);
    EXPECT_EQ(TAppDB::readLastBackupStatus().JobName, "vm" + std::to_string(cRounds));
    EXPECT_EQ(TAppDB::SystemGetUserID(), "user" + std::to_string(cRounds));
    EXPECT_EQ(TAppDB::readDefaultTarget(), "/Volumes/T" + std::to_string(cRounds));
    EXPECT_EQ(TAppDB::readLastScheduleID(), cRounds);
    EXPECT_EQ(TAppDB::readLastJobID(), cRounds);
    const TEmailSettingsItem email = TAppDB::readEmailSettings();
    EXPECT_EQ(email.smtpServer, "smtp" + std::to_string(cRounds));
    EXPECT_EQ(email.smtpPassword, "pw" + std::to_string(cRounds));
}

} // namespace
