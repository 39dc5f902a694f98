#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"

#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "jobs/VMBackupJobsReader.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "settingsfiles/ZRSettings.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

namespace {

// Machine A's job runs schedule 3, machine B's schedule 4; each file's list names both.
struct TSettingsFiles {
    const char* label;
    std::string jobs;
    std::string schedules;
};

// A schedule's own section: every day at 09:30, or every seventh day at 11:00, from 17 May 2024.
std::string ScheduleSection(const char* sID, const char* sTime, int iRepeatAfter) {
    return std::string("[") + sID + "]\nType=Date\nDate=2024-05-17\nTime=" + sTime +
           "\nRepeatAfter=" + std::to_string(iRepeatAfter) + "\nUnlimited=true\n";
}

// The queue that one launch of the real worker computes, before either run is due: due time, type,
// machine, job and schedule of each row.
std::string QueueAfterOneLaunch(const TSettingsFiles& files) {
    TBackupFixtureState backup;
    TZRSettings::CreateDefaults();
    const std::string vmxA = backup.sVmx;
    const TSampleMachine b = StandardSampleMachine("Machine B");
    const std::string vmxB = b.Write(backup.db.sandbox.Home() + "/Virtual Machines");
    TAppDB::AddVirtualMachine(b.uuidBios, vmxB, b.name, false);
    TAppDB::AddVMJob(1, 3, TAppDB::VMIDforVirtualMachineVmx(vmxA));
    TAppDB::AddVMJob(2, 4, TAppDB::VMIDforVirtualMachineVmx(vmxB));
    std::string jobs = files.jobs, schedules = files.schedules;
    ReplaceAll(jobs, "<A>", vmxA);
    ReplaceAll(jobs, "<B>", vmxB);
    WriteFileText(TVMBackupJobsReader::JobsFilePath(), jobs);
    WriteFileText(TVMBackupSchedulesReader::SchedulesFilePath(), schedules);

    const TChildResult run = backup.RunWorker(1, 0, *ISOToDateTime("2024-05-17T08:00:00.000"));
    EXPECT_EQ(run.iExitCode, 0) << run.sOutput;
    EXPECT_EQ(backup.LastArchiveID(), 0) << files.label << ": a run was taken before it was due";
    return backup.db.QueryText(
        "SELECT group_concat(\"DateTime\" || ' ' || \"JobType\" || ' ' || \"VMID\" || ' ' || "
        "\"JobID\" || ' ' || \"ScheduleID\", '; ') FROM (SELECT * FROM \"WorkQueue\" ORDER BY \"ID\")");
}

// A hand-edited jobs.ini or schedules.ini, or two such files joined, may name its list's section twice.
// The real worker queues from it the backups it queues from the same lines in one section, as earlier
// releases did: machine B's scheduled backups do not stop because its lines stand in the second section.
TEST(RepeatedSettingsSectionsTest, TheWorkerQueuesWhatEverySectionOfTheNameHolds) {
    const std::string jobA = "[job1]\nIsSelected=true\nschedule3=on\n";
    const std::string jobB = "[job2]\nIsSelected=true\nschedule4=on\n";
    const std::string daily = ScheduleSection("schedule3", "09:30:00", 1);
    const std::string weekly = ScheduleSection("schedule4", "11:00:00", 7);
    const TSettingsFiles cases[] = {
        {"one section each", "[jobs]\njob1=<A>\njob2=<B>\n" + jobA + jobB,
         "[schedules]\nschedule3=Daily\nschedule4=Weekly\n" + daily + weekly},
        {"sections repeated", "[jobs]\njob1=<A>\n" + jobA + "[jobs]\njob2=<B>\n" + jobB,
         "[schedules]\nschedule3=Daily\n" + daily + "[Schedules]\nschedule4=Weekly\n" + weekly},
    };
    const std::string expected = "2024-05-17T09:30:00.000 1 1 1 3; 2024-05-17T11:00:00.000 1 2 2 4";
    for (const TSettingsFiles& files : cases)
        EXPECT_EQ(QueueAfterOneLaunch(files), expected) << files.label;
}

} // namespace
