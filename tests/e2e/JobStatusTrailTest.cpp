/*
 * Drives the job-status functions directly against a sandbox database and a local SMTP test
 * server, and checks what a job's start and end leave behind: the archive row, the current-job
 * mark, the last-backup summary, the Jobs row, the activity log rows and any mail. SetUp registers
 * one machine under job.sVmx so an outcome can name it. MailTo starts the server and stores
 * settings that point at it, and must run before the job ends. The usual order is
 * UpdateJobStatusStart, then setting the current-job mark, then UpdateJobStatusEnds, which clears
 * it.
 */
#include "tests/support/DatabaseSupport.h"
#include "tests/support/SmtpTestServer.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBEmailSettings.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"
#include "worker/jobrecord/JobStatusTrail.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class JobStatusTrailTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    // Only MailTo creates the server; tests that never call it leave this null and must not read
    // its messages.
    std::unique_ptr<TSmtpTestServer> server;
    TjobWorker job;

    void SetUp() override {
        sProgName = "tolvaneWorker";
        job.sVmx = "/VMs/Web.vmwarevm/Web.vmx";
        job.dtStart = Now();
        // The name stored here is what the last-backup summary and the mail subject show for a
        // known path.
        TAppDB::AddVirtualMachine("uuid", job.sVmx, "Web Server", false);
    }
    void MailTo(bool bOnSuccess, bool bOnFail) {
        // The server's port is read back into the settings, so mail reaches this process's server
        // and not a fixed port.
        server = std::make_unique<TSmtpTestServer>(db.core.temp.File("smtp"), TSmtpTestServerOptions{});
        TEmailSettingsItem mail;
        mail.senderName = "Backups";
        mail.senderAddress = "backup@example.test";
        mail.recipientAddress = "me@example.test";
        mail.smtpServer = "127.0.0.1";
        mail.smtpServerPort = server->Port();
        mail.emailOnSuccess = bOnSuccess;
        mail.emailSuccess = "Backup OK";
        mail.emailOnFail = bOnFail;
        mail.emailFail = "Backup FAILED";
        TAppDB::updateEmailSettings(mail);
    }
    // Rows are compared as whole strings, so a change to any of their fields breaks these
    // expectations.
    std::vector<std::string> LogRows() const { return db.ActivityRows(); }
};

TEST_F(JobStatusTrailTest, ScheduledBackupLeavesTheWholeTrailAndItsMail) {
    MailTo(true, true);
    job.JobType = jtBackup;
    job.JobID = 1;
    job.ScheduleID = 2;
    job.sTarget = "/Volumes/B/Tolvane/Archive/h/001/Week/02/01/";
    job.sTargetVolumeName = "/Volumes/B";
    TAppDB::AddVMJob(1, 2, 1);
    // The archive starts as bsRunning so the end's switch to bsSuccess can be seen.
    job.ArchiveID = TAppDB::AddBackupArchive(job.sVmx, 2, bsRunning, "/Volumes/B", job.sTarget, stDayOfWeek,
                                             0, job.dtStart);
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, 1, "Web.vmx", 2048, "h");

    // The start must leave lastRunStatus at 0 and ScheduledRan set before the end writes 1.
    UpdateJobStatusStart(job);
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, 2).lastRunStatus, 0);
    EXPECT_TRUE(TAppDB::VMJobRecordForJobSchedule(1, 2).ScheduledRan);
    // The mark set here is what the end has to clear, as the JobActive check below proves.
    TAppDB::updateCurrentJob(true, job.ArchiveID, job.sVmx, jtBackup);
    UpdateJobStatusEnds(job, bsSuccess, "Finished");

    EXPECT_EQ(TAppDB::BARecordforArchiveID(job.ArchiveID).Status, bsSuccess);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(job.ArchiveID).Info, "Finished");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    EXPECT_TRUE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_EQ(TAppDB::readLastBackupStatus().JobName, "Web Server");
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, 2).lastRunStatus, 1);
    EXPECT_NE(TAppDB::VMJobRecordForJobSchedule(1, 2).lastRunFinished, "");
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,backup", "8,1,0,Finished"}));
    const auto mails = server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    // The subject joins the success text, the machine's name and the job's info: "Backup OK" +
    // "Web Server" + "Finished".
    EXPECT_EQ(mails[0].sSubject, "Backup OK Web Server Finished");
    EXPECT_NE(mails[0].sBody.find("Virtual Machine   : Web Server\n"), std::string::npos);
    EXPECT_NE(mails[0].sBody.find("  Web.vmx"), std::string::npos);
    EXPECT_NE(mails[0].sBody.find("U S E D  &  F R E E   D I S K S P A C E\n\n/Volumes/B\n"),
              std::string::npos);
}

// The rows of an outcome land together: when the database refuses the last of them (the activity log's
// numbers ran out), neither the last-backup summary nor the Jobs row lands, and the job's mark stays. What
// records such a job then writes its outcome in its archive with the mark cleared, and nothing else.
TEST_F(JobStatusTrailTest, AnOutcomeWhoseActivityRowIsRefusedLandsInItsArchiveOnly) {
    job.JobType = jtBackup;
    job.JobID = 1;
    job.ScheduleID = 2;
    TAppDB::AddVMJob(1, 2, 1);
    job.ArchiveID =
        TAppDB::AddBackupArchive(job.sVmx, 2, bsRunning, "/Volumes/B",
                                 "/Volumes/B/Tolvane/Archive/h/001/Week/02/01/", stDayOfWeek, 0, job.dtStart);
    UpdateJobStatusStart(job);
    TAppDB::updateCurrentJob(true, job.ArchiveID, job.sVmx, job.JobType);
    // From here the activity log refuses its next insert, the last of the outcome's rows.
    db.RunOutOfLogNumbers();
    const auto expectNothingElseLanded = [this] {
        EXPECT_EQ(TAppDB::readLastBackupStatus().JobTime, "");
        EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, 2).lastRunStatus, 0);
        EXPECT_EQ(LogRows(), std::vector<std::string>{"1,1,0,backup"});
    };

    // The refusal rolls back every row of the outcome, so the archive stays bsRunning and the mark
    // stays set.
    EXPECT_THROW(UpdateJobStatusEnds(job, bsSuccess, "Finished"), EDatabaseError);
    EXPECT_EQ(TAppDB::BARecordforArchiveID(job.ArchiveID).Status, bsRunning);
    EXPECT_TRUE(TAppDB::readCurrentJob().JobActive);
    expectNothingElseLanded();

    // RecordJobEnd writes only the archive's outcome and clears the mark, so the summary, the Jobs
    // row and the log stay as they were.
    RecordJobEnd(job, bsSuccess, "Finished");
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(job.ArchiveID);
    EXPECT_EQ(archive.Status, bsSuccess);
    EXPECT_EQ(archive.Info, "Finished");
    EXPECT_FALSE(TAppDB::readCurrentJob().JobActive);
    expectNothingElseLanded();
}

TEST_F(JobStatusTrailTest, RestoreCountsAsOkWithoutMailOrLastBackup) {
    MailTo(true, true);
    job.JobType = jtRestore;
    UpdateJobStatusStart(job);
    // Both mail options are on, yet a restore sends nothing and leaves the summary's name empty.
    UpdateJobStatusEnds(job, bsRestored, "Restored");
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"1,1,0,restore", "8,1,0,Restored"}));
    EXPECT_EQ(TAppDB::readLastBackupStatus().JobName, "");
    EXPECT_TRUE(server->Messages().empty());
}

TEST_F(JobStatusTrailTest, FailedBackupWithoutFailMailSendsNothing) {
    MailTo(true, false);
    // No start call is made, so the end's row is the only row in the log.
    job.JobType = jtOnDemand;
    UpdateJobStatusEnds(job, bsFailed, "Could not copy all files.");
    EXPECT_TRUE(server->Messages().empty());
    EXPECT_FALSE(TAppDB::readLastBackupStatus().JobOK);
    EXPECT_EQ(LogRows(), (std::vector<std::string>{"8,2,0,Could not copy all files."}));
}

TEST_F(JobStatusTrailTest, MailThatCannotGoIsRecordedAndTheJobStillEnds) {
    TEmailSettingsItem mail;
    mail.emailOnSuccess = true;
    mail.emailSuccess = "OK";
    mail.smtpServer = "127.0.0.1";
    // The connection fails, and the expected row shows it; the failure becomes a log row with the
    // third field 1 instead of an exception.
    mail.smtpServerPort = 1;
    mail.senderAddress = "a@example.test";
    mail.recipientAddress = "b@example.test";
    TAppDB::updateEmailSettings(mail);
    job.JobType = jtOnDemand;
    EXPECT_NO_THROW(UpdateJobStatusEnds(job, bsSuccess, "Finished"));
    const auto rows = LogRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "8,2,1,Unable to connect to the email server.");

    // An empty server field is reported as missing settings; no connection is attempted.
    mail.smtpServer = "";
    TAppDB::updateEmailSettings(mail);
    UpdateJobStatusEnds(job, bsSuccess, "Finished");
    EXPECT_EQ(LogRows().back(),
              "8,2,1,Unable to send email, a required field is empty. Missing smtp server settings.");
}

TEST_F(JobStatusTrailTest, UnknownMachineNamesTheInformationInstead) {
    // A path with no machine row makes the summary fall back to the info text as its name.
    job.sVmx = "/gone.vmx";
    job.JobType = jtOnDemand;
    UpdateJobStatusEnds(job, bsFailed, "No files found for the VM.");
    EXPECT_EQ(TAppDB::readLastBackupStatus().JobName, "No files found for the VM.");
}

TEST(JobWordTest, Words) {
    EXPECT_EQ(JobWord(jtBackup), "backup");
    // The running form of a restore shares the word "restore" with jtRestore.
    EXPECT_EQ(JobWord(jtRestoreRunning), "restore");
    EXPECT_EQ(JobWord(jtUnZip), "unzip");
}

} // namespace
