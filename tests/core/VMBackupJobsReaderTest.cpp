/*
 * Checks the job list file and the Jobs table rows tied to it. Machines and schedules are added
 * through the reader's functions, then the whole file text, the parsed list and the rows are
 * compared. Rows appear only when a numbered schedule is attached. Detaching a schedule or
 * removing a machine leaves its rows in place, the former marking them deleted. Job numbers come
 * from a database counter, checked against the file and the table.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDBJobs.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "jobs/VMBackupJobsReader.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace TVMBackupJobsReader;

// Every written file starts with this prefix, as each expected text below shows.
const std::string cBom = "\xEF\xBB\xBF";

class JobsTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    std::string vmx;

    // The machine under test has VMID 2, so a lookup cannot pass by luck.
    void SetUp() override {
        // The path has a space and lies in a folder that only the adding test creates, so
        // FileExists can be told apart.
        vmx = db.core.temp.File("Mail Server.vmwarevm/Mail Server.vmx");
        TAppDB::AddVirtualMachine("u1", "/vms/Other.vmx", "Other", false);
        TAppDB::AddVirtualMachine("u2", vmx, "Mail Server", false);
    }

    std::string FileText() const { return ReadFileText(JobsFilePath()); }
    long long RowCount() const { return db.QueryInt("SELECT count(*) FROM \"Jobs\""); }
};

TEST_F(JobsTest, MissingFileReadsEmptyAndIsNotCreated) {
    const TVMBackupJobList list = ReadJobs();
    EXPECT_FALSE(list.FileExists);
    EXPECT_TRUE(list.Job.empty());
    EXPECT_FALSE(FileExists(JobsFilePath()));
}

TEST_F(JobsTest, AddingMachines) {
    std::filesystem::create_directories(ExtractFilePath(vmx));
    WriteFileText(vmx, "config.version = \"8\"\n");
    addVMtoJobList(vmx);
    // A new machine becomes job1 with its own section, selected and without schedules, and the
    // counter rises to 1.
    EXPECT_EQ(FileText(), cBom + "[jobs]\njob1=" + vmx + "\n\n[job1]\nIsSelected=true\n\n");
    EXPECT_EQ(TAppDB::readLastJobID(), 1);
    EXPECT_EQ(RowCount(), 0); // rows come with the schedules

    // The same path again adds nothing; a path that differs only in case is another machine.
    addVMtoJobList(vmx);
    // Paths are compared case-sensitively: the upper-case one becomes job2, and no file exists for
    // it.
    addVMtoJobList(UpperCase(vmx));
    const TVMBackupJobList list = ReadJobs();
    ASSERT_TRUE(list.FileExists);
    EXPECT_EQ(list.Config, JobsFilePath());
    ASSERT_EQ(list.Job.size(), 2u);
    EXPECT_EQ(list.Job[0].fileName, vmx);
    EXPECT_TRUE(list.Job[0].FileExists);
    EXPECT_EQ(list.Job[0].JobID, "job1");
    EXPECT_EQ(list.Job[0].ID, 1);
    EXPECT_TRUE(list.Job[0].IsSelected);
    EXPECT_TRUE(list.Job[0].Scheduled.empty());
    EXPECT_EQ(list.Job[1].fileName, UpperCase(vmx));
    EXPECT_FALSE(list.Job[1].FileExists);
    EXPECT_EQ(list.Job[1].JobID, "job2");

    // A path with a line break would become lines of its own.
    const std::string before = FileText();
    const size_t logStart = db.DbLog().size();
    // The whole call is refused and logged. Written out, the text after the break would form its
    // own lines, turning job1's selection off.
    addVMtoJobList("/vms/A.vmx\n[job1]\nIsSelected=false");
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(
        db.DbLogSince(logStart),
        std::vector<std::string>{"A virtual machine path with a line break is refused, addVMtoJobList."});
}

TEST_F(JobsTest, ReadingFollowsTheFileRules) {
    // A [jobs] key counts only if it starts with lowercase job. So Job4 and other are dropped,
    // while jobX stays, with ID -2. Section names match in any case, values are dequoted and
    // trimmed, and a padded On reads as selected.
    WriteFileText(JobsFilePath(), "[JOBS]\n"
                                  "job3 = \" /vms/Quoted.vmx \"\n"
                                  "Job4=/vms/WrongCase.vmx\n"
                                  "other=/vms/Other.vmx\n"
                                  "job5=/vms/NoSection.vmx\n"
                                  "jobX=/vms/BadNumber.vmx\n"
                                  "[job3]\n"
                                  "isselected= On \n"
                                  "schedule2=on\n"
                                  "Schedule7=on\n"
                                  "schedule1=off\n"
                                  "note=1\n"
                                  "[jobX]\nIsSelected=nope\n");
    // Schedules keep file order, and only lowercase schedule keys with a number are read, so
    // Schedule7 and note are left out. The value off gives a disabled entry.
    const TJobList jobs = ReadJobs().Job;
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].fileName, "/vms/Quoted.vmx");
    EXPECT_TRUE(jobs[0].IsSelected);
    ASSERT_EQ(jobs[0].Scheduled.size(), 2u);
    EXPECT_EQ(jobs[0].Scheduled[0].sScheduleID, "schedule2");
    EXPECT_TRUE(jobs[0].Scheduled[0].bEnabled);
    EXPECT_EQ(jobs[0].Scheduled[1].sScheduleID, "schedule1");
    EXPECT_FALSE(jobs[0].Scheduled[1].bEnabled);
    // A job with no section, or with a value other than true or on, reads as not selected.
    EXPECT_EQ(jobs[1].JobID, "job5");
    EXPECT_FALSE(jobs[1].IsSelected);
    EXPECT_TRUE(jobs[1].Scheduled.empty());
    EXPECT_EQ(jobs[2].ID, -2);
    EXPECT_FALSE(jobs[2].IsSelected);

    const TIniFile ini(JobsFilePath());
    // Path lookups trim the given path but compare case-sensitively. ID lookups ignore case and
    // padding. findLastJobID gives the largest number, 5.
    EXPECT_EQ(FindJobIdforVmx(ini, "  /vms/Quoted.vmx "), "job3");
    EXPECT_FALSE(jobVmxExists(ini, "/vms/quoted.vmx"));
    EXPECT_TRUE(JobIDExists(ini, " JOB5 "));
    EXPECT_FALSE(JobIDExists(ini, "job6"));
    EXPECT_EQ(findLastJobID(ini), 5);
}

TEST_F(JobsTest, AttachDetachAndReviveKeepOneRowWithItsHistory) {
    addVMtoJobList(vmx);
    // Schedules are written in call order, and each one makes a Jobs row keyed by job and schedule
    // number, here (1, 2) for VMID 2.
    addScheduletoVM(vmx, "schedule2");
    addScheduletoVM(vmx, "schedule1");
    EXPECT_EQ(FileText(),
              cBom + "[jobs]\njob1=" + vmx + "\n\n[job1]\nIsSelected=true\nschedule2=on\nschedule1=on\n\n");
    TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(1, 2);
    EXPECT_EQ(row.JobID, 1);
    EXPECT_EQ(row.ScheduleID, 2);
    EXPECT_EQ(row.VMID, 2);
    EXPECT_FALSE(row.Deleted);

    // A run's history.
    TAppDB::UpdateVMJobScheduledDate(1, 2, *ISOToDateTime("2024-03-10T23:31:00.000"));
    TAppDB::UpdateVMJobBackupStart(1, 2, *ISOToDateTime("2024-03-10T23:31:00.250"));
    TAppDB::UpdateVMJobRotation(1, 2, 3);
    TAppDB::UpdateVMJobBackupEnds(1, 2, *ISOToDateTime("2024-03-10T23:40:00.000"), bsSuccess);

    // Detaching drops the key from the file, but only marks the row deleted.
    removeSchedulefromVM(vmx, "schedule2");
    EXPECT_EQ(FileText(), cBom + "[jobs]\njob1=" + vmx + "\n\n[job1]\nIsSelected=true\nschedule1=on\n\n");
    EXPECT_TRUE(TAppDB::VMJobRecordForJobSchedule(1, 2).Deleted);
    EXPECT_FALSE(TAppDB::VMJobRecordForJobSchedule(1, 1).Deleted);

    // Re-attaching clears the mark on the same row and adds the key at the end of the section.
    // Every history field survives, and bsSuccess reads back as status 1.
    addScheduletoVM(vmx, "schedule2");
    row = TAppDB::VMJobRecordForJobSchedule(1, 2);
    EXPECT_FALSE(row.Deleted);
    EXPECT_EQ(row.Rotation, 3);
    EXPECT_EQ(row.Scheduled, "2024-03-10T23:31:00.000");
    EXPECT_TRUE(row.ScheduledRan);
    EXPECT_EQ(row.lastRun, "2024-03-10T23:31:00.250");
    EXPECT_EQ(row.lastRunFinished, "2024-03-10T23:40:00.000");
    EXPECT_EQ(row.lastRunStatus, 1);

    // Attaching twice keeps one row and says so.
    const size_t logStart = db.DbLog().size();
    // A second attach adds no row and leaves the file as the re-attach left it.
    addScheduletoVM(vmx, "schedule2");
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(db.DbLogSince(logStart),
              std::vector<std::string>{"The Job 1;2 is already in our database, AddVMJob."});
    EXPECT_EQ(FileText(),
              cBom + "[jobs]\njob1=" + vmx + "\n\n[job1]\nIsSelected=true\nschedule1=on\nschedule2=on\n\n");

    // All rows of the job at once, by schedule number, as the single lookups give them.
    const std::vector<TVMJobRecord> rows = TAppDB::VMJobRecordsForJob(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ScheduleID, 1);
    EXPECT_EQ(rows[1].ScheduleID, 2);
    EXPECT_EQ(rows[1].lastRun, row.lastRun);
    EXPECT_EQ(rows[1].Rotation, 3);
    EXPECT_TRUE(TAppDB::VMJobRecordsForJob(2).empty());
}

TEST_F(JobsTest, AttachingWithoutAJobOrANumberLeavesTheTableAlone) {
    addVMtoJobList("/vms/Unknown.vmx");
    addScheduletoVM("/vms/Unknown.vmx", "schedule1");
    // The schedule1 row is still made, with VMID -1, since the machine has no VirtualMachines row.
    EXPECT_EQ(TAppDB::VMJobRecordForJobSchedule(1, 1).VMID, -1); // no VirtualMachines row

    // scheduleX has no number, so it reaches the file but adds no row. After the Schedule1 call,
    // the schedule1 row is still unmarked.
    addScheduletoVM("/vms/Unknown.vmx", "scheduleX");
    removeSchedulefromVM("/vms/Unknown.vmx", "Schedule1");
    EXPECT_EQ(RowCount(), 1);
    EXPECT_NE(FileText().find("scheduleX=on"), std::string::npos);
    EXPECT_FALSE(TAppDB::VMJobRecordForJobSchedule(1, 1).Deleted);

    // A machine the file does not list: the file is rewritten unchanged.
    const std::string before = FileText();
    // The lower-case path and job9 are both absent from the file, so neither the file nor the
    // table changes.
    addScheduletoVM("/vms/unknown.vmx", "schedule2");
    removeSchedulefromVM("/vms/unknown.vmx", "schedule1");
    changeJobState("job9", false);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(JobsTest, RemovingAMachineKeepsItsRowsAndQueuedRuns) {
    addVMtoJobList("/vms/First.vmx");
    addVMtoJobList(vmx);
    addScheduletoVM(vmx, "schedule1");
    TAppDB::AddVMJobToQueue(vmx, 2, 0, 1, "", jtBackup, *ISOToDateTime("2024-03-10T23:31:00.000"));
    // The machine's key and section leave the file, but its Jobs row stays unmarked and its queued
    // run stays.
    removeVMfromJobList(vmx);
    EXPECT_EQ(FileText(), cBom + "[jobs]\njob1=/vms/First.vmx\n\n[job1]\nIsSelected=true\n\n");
    EXPECT_FALSE(TAppDB::VMJobRecordForJobSchedule(2, 1).Deleted);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"WorkQueue\""), 1);
}

TEST_F(JobsTest, ActiveStateIsSetOnlyForAListedJob) {
    addVMtoJobList(vmx);
    // The job ID is matched ignoring case and padding. Setting it back to true restores the
    // original text exactly.
    changeJobState(" JOB1 ", false);
    EXPECT_FALSE(ReadJobs().Job[0].IsSelected);
    changeJobState("job1", true);
    EXPECT_TRUE(ReadJobs().Job[0].IsSelected);
    EXPECT_EQ(FileText(), cBom + "[jobs]\njob1=" + vmx + "\n\n[job1]\nIsSelected=true\n\n");
}

TEST_F(JobsTest, NumbersAreNeverGivenTwice) {
    addVMtoJobList("/vms/A.vmx");
    addVMtoJobList(vmx);
    addScheduletoVM(vmx, "schedule1");
    // The counter behind the file.
    TAppDB::setLastJobID(0);
    // With the counter at 0, C still gets job3, one past the largest number in the file.
    addVMtoJobList("/vms/C.vmx");
    EXPECT_EQ(FindJobIdforVmx(TIniFile(JobsFilePath()), "/vms/C.vmx"), "job3");
    // The machine with rows leaves the file and the counter falls behind: its rows must not be inherited.
    removeVMfromJobList("/vms/C.vmx");
    removeVMfromJobList(vmx);
    // Only job1 is left in the file and the counter says 1, yet job2 still has a Jobs row. So D
    // skips it and gets job3, and the counter follows.
    TAppDB::setLastJobID(1);
    addVMtoJobList("/vms/D.vmx");
    EXPECT_EQ(FindJobIdforVmx(TIniFile(JobsFilePath()), "/vms/D.vmx"), "job3");
    EXPECT_EQ(TAppDB::readLastJobID(), 3);
    // A row with ID 8 pushes the next number past it, to job9.
    db.Exec("INSERT INTO \"Jobs\" (\"ID\", \"ScheduleID\", \"VMID\") VALUES (8, 1, 1)");
    addVMtoJobList("/vms/E.vmx");
    EXPECT_EQ(FindJobIdforVmx(TIniFile(JobsFilePath()), "/vms/E.vmx"), "job9");
}

TEST_F(JobsTest, RowOperationsOnAMissingRowLogTheirNames) {
    const TDateTime t = *ISOToDateTime("2024-03-10T23:31:00.000");
    // Each operation on a missing (4, 5) pair logs its own name and creates nothing. The lookup
    // then returns -1 IDs.
    TAppDB::UpdateVMJobScheduledDate(4, 5, t);
    TAppDB::UpdateVMJobBackupStart(4, 5, t);
    TAppDB::UpdateVMJobRotation(4, 5, 1);
    TAppDB::UpdateVMJobBackupEnds(4, 5, t, bsFailed);
    TAppDB::markVMJobDeleted(4, 5);
    const TVMJobRecord missing = TAppDB::VMJobRecordForJobSchedule(4, 5);
    EXPECT_EQ(missing.JobID, -1);
    EXPECT_EQ(missing.ScheduleID, -1);
    EXPECT_EQ(missing.VMID, -1);
    EXPECT_FALSE(missing.ScheduledRan);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(db.DbLog(), (std::vector<std::string>{
                              "The Job 4;5 is not found in our database, UpdateVMJobScheduleStart.",
                              "The Job 4;5 is not found in our database, UpdateVMJobBackupStart.",
                              "The Job 4;5 is not found in our database, UpdateVMJobRotation.",
                              "The Job 4;5 is not found in our database, UpdateVMJob.",
                              "The Job 4;5 is not found in our database, markJobDeleted.",
                              "The Job 4;5 is not found in our database, VMJobRecordForJobSchedule.",
                          }));

    // A new plan resets the started flag; a new start clears the last outcome.
    TAppDB::AddVMJob(4, 5, 2);
    TAppDB::UpdateVMJobBackupStart(4, 5, t);
    TAppDB::UpdateVMJobBackupEnds(4, 5, IncDay(t, 1), bsFailed);
    // A new date a week later clears ScheduledRan but keeps the failed outcome, stored as 2.
    TAppDB::UpdateVMJobScheduledDate(4, 5, IncDay(t, 7));
    TVMJobRecord row = TAppDB::VMJobRecordForJobSchedule(4, 5);
    EXPECT_EQ(row.Scheduled, "2024-03-17T23:31:00.000");
    EXPECT_FALSE(row.ScheduledRan);
    EXPECT_EQ(row.lastRunStatus, 2);
    // A new start sets ScheduledRan and lastRun, and empties the finish time and the status.
    TAppDB::UpdateVMJobBackupStart(4, 5, IncDay(t, 7));
    row = TAppDB::VMJobRecordForJobSchedule(4, 5);
    EXPECT_TRUE(row.ScheduledRan);
    EXPECT_EQ(row.lastRun, "2024-03-17T23:31:00.000");
    EXPECT_EQ(row.lastRunFinished, "");
    EXPECT_EQ(row.lastRunStatus, 0);
}

} // namespace
