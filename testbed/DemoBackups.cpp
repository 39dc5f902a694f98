/*
 * Fills the sandbox's database with the demo's backup jobs, schedules, last runs and archive
 * records. It also writes the newest archive's folder and files onto a disk folder inside the
 * sandbox. AddDemoBackups points the core's global paths at the sandbox, opens the connection and
 * registers the machines. It then calls AddJobs, calls AddArchive for each entry of cArchives,
 * calls AddArchiveFiles on the last id, and closes the connection. All the helpers write through
 * TAppDB's shared connection, so they work only between the connect and the disconnect.
 */
#include "testbed/DemoBackups.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBJobs.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One archive record. machine is an index into the demo's vmx paths, date is an ISO time, and info
// is the text stored in the Info column.
struct TDemoArchive {
    size_t machine;
    const char* date;
    int type;
    TBackupStatus status;
    int duration;
    uint64_t totalSize;
    bool compressed;
    const char* info;
};

// Oldest first; the last one is the newest and is shown selected.
const TDemoArchive cArchives[] = {
    {1, "2024-03-31T14:29:00", stDayOfMonth, bsSuccess, 412, 21ull << 30, true, "Finished"},
    {2, "2024-04-14T23:31:00", stDayOfWeek, bsFailed, 35, 48ull << 30, false, "Disk full"},
    {1, "2024-04-21T23:31:00", stDayOfWeek, bsSuccess, 380, 21ull << 30, false, "Finished"},
    {0, "2024-04-28T23:31:00", stDayOfWeek, bsRestored, 95, 64ull << 30, false, "Restored"},
    {0, "2024-05-02T10:12:44", stOnDemand, bsSuccess, 48, 64ull << 30, false, "Finished"},
};

// Each file's name, with its size in bytes as a decimal string read by stoull; the two largest
// sizes need more than 32 bits.
const char* const cDemoFiles[][2] = {
    {"Office Desktop.vmx", "2804"},
    {"Office Desktop.vmxf", "263"},
    {"Office Desktop.nvram", "270840"},
    {"Virtual Disk.vmdk", "912"},
    {"Virtual Disk-s001.vmdk", "34359738368"},
    {"Virtual Disk-s002.vmdk", "34359410688"},
    {"vmware.log", "418201"},
    {"vmware-0.log", "0"},
};

// Binds id to ?1, text to ?2 and number to ?3, then runs the statement on the shared connection.
void Execute(const char* sql, int id, const std::string& text, int64_t number) {
    TSqlStatement(TAppDB::Connection(), sql).Bind(1, id).Bind(2, text).Bind(3, number).Execute();
}

int AddArchive(const TDemoArchive& a, const TDesktopDemo& demo, const std::string& volume) {
    // a.machine must index an existing vmx path of the demo.
    const std::string vmx = demo.vmxPaths[a.machine];
    // The result is dereferenced without a check, so every date in cArchives must parse.
    const TDateTime start = *ISOToDateTime(a.date);
    // The folder is named after the start time's ms value, so each archive gets its own folder
    // only while the start times differ.
    const std::string folder = volume + "/Tolvane/Archive/" + std::to_string(start.ms) + "/";
    const int id = TAppDB::AddBackupArchive(vmx, 0, a.status, volume, folder, a.type, a.totalSize, start);
    // Info and Duration are not taken by AddBackupArchive; they are set by a separate UPDATE on
    // the id it returned.
    Execute("UPDATE \"BackupArchive\" SET \"Info\" = ?2, \"Duration\" = ?3 WHERE \"ID\" = ?1", id, a.info,
            a.duration);
    if (a.compressed)
        TAppDB::updateBackupArchiveCompressState(id, "archive.zip", true, a.totalSize / 3);
    return id;
}

// The newest archive is whole on disk: its folder, its files and its notes.
void AddArchiveFiles(int id) {
    // The folder is read back from the stored record, so it is the one that AddArchive built.
    const std::string folder = TAppDB::BARecordforArchiveID(id).TargetPath;
    fs::create_directories(folder);
    int line = 0;
    for (const auto& file : cDemoFiles) {
        const std::string name = file[0];
        // A file ending in .vmx is stored with .tvx in its place while the details keep the real
        // name: "Office Desktop.vmx" is written as "Office Desktop.tvx". The .vmxf file keeps its
        // name, because its last four characters are not ".vmx".
        const std::string stored = name.size() > 4 && name.compare(name.size() - 4, 4, ".vmx") == 0
                                       ? name.substr(0, name.size() - 4) + ".tvx"
                                       : name;
        // Each file on disk holds only its own name; the listed size goes only into the archive
        // details.
        std::ofstream(folder + stored) << name;
        // Detail lines are numbered from 1, in table order.
        TAppDB::AddFileToArchiveDetails(id, ++line, name, std::stoull(file[1]), "");
    }
    TAppDB::updateBackupArchiveComments(id, "Before the upgrade to the new accounting release.");
}

void AddJobs(const TDesktopDemo& demo) {
    const TDateTime lastWeek = *ISOToDateTime("2024-04-28T23:31:00");
    for (size_t i = 0; i < demo.vmxPaths.size(); ++i)
        TVMBackupJobsReader::addVMtoJobList(demo.vmxPaths[i]);
    TVMBackupJobsReader::changeJobState("job3", false);
    // The schedules are loaded before schedule1 to schedule3 are attached to the first machine and
    // schedule1 to the second.
    TVMBackupSchedulesReader::ReadSchedules(); // the default schedules
    for (const char* schedule : {"schedule1", "schedule2", "schedule3"})
        TVMBackupJobsReader::addScheduletoVM(demo.vmxPaths[0], schedule);
    TVMBackupJobsReader::addScheduletoVM(demo.vmxPaths[1], "schedule1");
    TAppDB::UpdateVMJobScheduledDate(1, 1, lastWeek);
    TAppDB::UpdateVMJobBackupStart(1, 1, lastWeek);
    // IncMilliSeconds with 95'000 puts the end of the run 95 seconds after its start.
    TAppDB::UpdateVMJobBackupEnds(1, 1, IncMilliSeconds(lastWeek, 95'000), bsSuccess);
    TAppDB::UpdateVMJobBackupStart(1, 2, *ISOToDateTime("2024-03-31T14:29:00"));
    TAppDB::UpdateVMJobBackupEnds(1, 2, *ISOToDateTime("2024-03-31T14:36:00"), bsFailed);
}

} // namespace

void AddDemoBackups(const TSandbox& sandbox, const TDesktopDemo& demo) {
    // A database left by an earlier step is kept; otherwise a new one is created at version 4.
    if (!FileExists(sandbox.DatabasePath()))
        sandbox.CreateDatabase(4);
    // The core routines write where the desktop application would; the start sets these anew.
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    sUserAppLogPath = sandbox.UserLogPath();
    sAppLogFileName = "TolvaneGUI.log";
    fs::create_directories(sUserAppLogPath);
    TAppDB::connectToSQLDatabase();
    const std::vector<std::string> names = {"Office Desktop", "Web Server", "Linux Build Host"};
    // The loop stops at the shorter of the two lists, so any vmx path beyond the third gets no
    // machine record.
    for (size_t i = 0; i < demo.vmxPaths.size() && i < names.size(); ++i)
        TAppDB::AddVirtualMachine("", demo.vmxPaths[i], names[i], false);
    AddJobs(demo);

    // A disk mounted as the system mounts removable disks, inside the sandbox: the Target column shows the
    // end of its path, the disk's name. It is not stored as a target: the targets window's pictures show
    // their own disks.
    const std::string volume = sandbox.Base() + "/media/anna/Backup";
    fs::create_directories(volume + "/Tolvane/Archive");
    int newest = 0;
    // The archives are added oldest first and only the last id is kept, so newest ends up as the
    // id of the newest archive.
    for (const TDemoArchive& archive : cArchives)
        newest = AddArchive(archive, demo, volume);
    AddArchiveFiles(newest);

    TAppDB::disconnectSQLDatabase();
}
