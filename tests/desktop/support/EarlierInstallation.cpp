/*
 * Builds an earlier installation by running the real worker. It starts from a fresh sandbox
 * database and a settings file with backups enabled, registers two sample machines, adds a weekly
 * schedule for one of them and queues three backups. After a first worker run it queues a compress
 * job, runs the worker again and adds notes to archive 1. It then reads archives 1 to 3 into
 * TEarlierArchive records, closes the database and resets the process settings.
 */
#include "tests/desktop/support/EarlierInstallation.h"

#include "testbed/SampleMachine.h"
#include "tests/support/TestWorker.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "metadata/JobMetaDataReader.h"
#include "process/ProcessSettings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Fixed IDs, so the scheduled queue entry refers to the same schedule and job rows that
// AddWeeklySchedule creates.
constexpr int cScheduleID = 3;
constexpr int cJobID = 1;

// Writes the machine's vmx under the sandbox home and registers it in the database; the vmx path
// returned is what the queue entries name.
std::string WriteMachine(const TSandbox& sandbox, const std::string& sName) {
    const TSampleMachine machine = StandardSampleMachine(sName);
    const std::string vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
    TAppDB::AddVirtualMachine(machine.uuidBios, vmx, machine.name, false);
    return vmx;
}

// Closes this process's connection while the worker child runs and reopens it afterwards. A
// non-zero exit throws with the worker's output, so the constructor fails instead of leaving a
// half-built installation.
void RunWorkerOver(const TSandbox& sandbox) {
    TAppDB::disconnectSQLDatabase();
    const TChildResult run = RunWorkerOn(sandbox, 6);
    if (run.iExitCode != 0)
        throw std::runtime_error("the earlier installation's worker failed:\n" + run.sOutput);
    TAppDB::connectToSQLDatabase();
}

void AddWeeklySchedule(const std::string& sVmx) {
    // The schedule row is first added and then filled through UpdateSchedule. The job row links it
    // to the machine's VM ID, which is looked up from the vmx path.
    TAppDB::AddSchedule(cScheduleID, "Weekly", stDayOfWeek);
    TScheduleItem item;
    item.ID = cScheduleID;
    item.Description = "Weekly";
    item.eType = stDayOfWeek;
    item.Days.set(1);
    item.iQuota = 2;
    item.dDate = EncodeDate(2030, 1, 1);
    TAppDB::UpdateSchedule(cScheduleID, item);
    TAppDB::AddVMJob(cJobID, cScheduleID, TAppDB::VMIDforVirtualMachineVmx(sVmx));
}

// The notes as the notes dialog keeps them: in the row and in the archive's "job.metadata".
void AddNotes(int ArchiveID, const std::string& sNotes) {
    // Writes the notes both to the database row and to the archive's metadata file, so the two
    // stores agree.
    TAppDB::updateBackupArchiveComments(ArchiveID, sNotes);
    // TargetPath is joined directly to the file name, so it must already end in a separator.
    TJobMetaData md =
        TJobMetaDataReader::Read(TAppDB::BARecordforArchiveID(ArchiveID).TargetPath + "job.metadata");
    md.notes = sNotes;
    TJobMetaDataReader::updateBackupMetaData(md);
}

} // namespace

TChildResult RunWorkerOn(const TSandbox& sandbox, int iCycles) {
    return RunTestWorker(sandbox, ShortLaunch(iCycles));
}

TEarlierInstallation::TEarlierInstallation(const std::string& sDisk) {
    // Reset both before and after, so the installation neither depends on nor leaves behind this
    // process's settings.
    ResetProcessSettings();
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    sUserAppLogPath = sandbox.UserLogPath();
    sAppLogFileName = "TolvaneGUI.log";
    std::ofstream(sandbox.UserAppSupportPath() + "generalSettings.ini")
        << "[General]\nconfig.version=1.0\nBackup.Enabled=true\n";
    fs::create_directories(sDisk + "/Tolvane/Archive");
    TAppDB::connectToSQLDatabase();
    TAppDB::setDefaultTarget(sDisk);
    const std::string web = WriteMachine(sandbox, "Web Server");
    const std::string mail = WriteMachine(sandbox, "Mail Server");
    AddWeeklySchedule(web);

    // A due time one minute in the past makes every job due when the worker first runs. The
    // offsets of 1 s and 2 s order the jobs, giving archive IDs 1 to 3 in the order the header
    // lists.
    const TDateTime due = IncMilliSeconds(Now(), -60'000);
    TAppDB::AddVMJobToQueue(web, 0, 0, 0, "", jtOnDemand, due);
    TAppDB::AddVMJobToQueue(mail, 0, 0, 0, "", jtOnDemand, IncMilliSeconds(due, 1000));
    TAppDB::AddVMJobToQueue(web, cJobID, 0, cScheduleID, "", jtBackup, IncMilliSeconds(due, 2000));
    RunWorkerOver(sandbox);
    // This job waits for a second worker pass, which runs after the three backups of the first
    // pass have finished.
    TAppDB::AddVMJobToQueue(mail, 0, 2, 0, "", jtZip, due);
    RunWorkerOver(sandbox);
    AddNotes(1, cNotes);

    // The records are read only after both passes and the notes, so they include the compression
    // and the comments.
    for (int id = 1; id <= 3; ++id) {
        TEarlierArchive archive;
        archive.row = TAppDB::BARecordforArchiveID(id);
        const TVMRecord vm = TAppDB::VMRecordforID(archive.row.VMID);
        archive.sVmx = vm.Vmx;
        archive.sMachineName = vm.Name;
        archive.sComment = TAppDB::BACommentforArchiveID(id);
        archive.files = TAppDB::BackupArchiveDetailsList(id);
        archives.push_back(archive);
    }
    TAppDB::disconnectSQLDatabase();
    ResetProcessSettings();
}
