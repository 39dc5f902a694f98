/*
 * Fills a sandbox's database with demo history: each machine is registered, the rows of cLogRows
 * are added against the machines' database ids, a last backup is recorded, the first default
 * schedule goes to at most two machines and mail settings are stored. AddHistoryDemo points
 * sUserAppSupportPath at the sandbox, connects, runs the helpers in that order, disconnects and
 * sets the folder back.
 */
#include "testbed/HistoryDemo.h"

#include "db/AppDB.h"
#include "db/AppDBEmailSettings.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/FileSystem.h"
#include "vmware/vmxReader.h"

namespace {

// One activity-log row; iProcess, iStatus and iLevel go into their columns unchanged.
struct TDemoLogRow {
    const char* sTime;
    int iMachine; // index into the machines
    int iProcess, iStatus, iLevel;
    const char* sDescription;
};

// Rows refer to machines by position in vmxPaths, from 0 to 2; AddMachinesAndLog drops the rows of
// a position beyond the paths given.
const TDemoLogRow cLogRows[] = {
    {"2024-04-28T23:31:00.120", 0, 1, 1, 0, "backup"},
    {"2024-04-28T23:31:03.410", 0, 3, 4, 1, "Snapshot taken"},
    {"2024-04-28T23:37:41.902", 0, 4, 4, 1, "Snapshot removed"},
    {"2024-04-28T23:37:42.015", 0, 8, 1, 0, "Finished."},
    {"2024-04-28T23:40:00.087", 1, 1, 1, 0, "backup"},
    {"2024-04-28T23:40:02.650", 1, 8, 2, 0, "Failed the backup disk is not mounted"},
    {"2024-05-01T09:12:10.331", 2, 1, 1, 0, "backup"},
    {"2024-05-01T09:15:58.774", 2, 8, 1, 0, "Finished"},
    {"2024-05-02T08:30:12.008", 1, 1, 1, 0, "restore"},
    {"2024-05-02T08:41:09.917", 1, 8, 1, 0, "Restored to Web Server - backup 2024-04-21"},
    {"2024-05-02T10:12:44.205", 0, 1, 1, 0, "backup"},
    {"2024-05-02T10:12:46.993", 0, 3, 4, 1, "Snapshot taken"},
    {"2024-05-02T10:13:31.480", 0, 4, 4, 1, "Snapshot removed"},
    {"2024-05-02T10:13:32.611", 0, 8, 1, 0, "Finished."},
};

void AddLogRow(int iVMID, const TDemoLogRow& row) {
    TSqlStatement q(TAppDB::Connection(),
                    "INSERT INTO \"Log\" (\"BackupDateTime\", \"VMID\", \"Process\", "
                    "\"Status\", \"Level\", \"Description\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The placeholders ?1 to ?6 follow the column order; iVMID is the database's id, not the row's
    // machine index.
    q.Bind(1, row.sTime).Bind(2, iVMID).Bind(3, row.iProcess).Bind(4, row.iStatus).Bind(5, row.iLevel);
    q.Bind(6, row.sDescription).Execute();
}

// Keeps each machine's database id at the same position as its path, so that a row's iMachine maps
// to an id; with two paths only the rows of machines 0 and 1 are written.
void AddMachinesAndLog(const std::vector<std::string>& vmxPaths) {
    std::vector<int> ids;
    for (const std::string& vmx : vmxPaths) {
        const TvmxHardwareData vm = TvmxHardware::Read(vmx);
        TAppDB::AddVirtualMachine(vm.UUIDBios, vmx, vm.DisplayName, false);
        ids.push_back(TAppDB::VMIDforVirtualMachineVmx(vmx));
        TVMBackupJobsReader::addVMtoJobList(vmx);
    }
    for (const TDemoLogRow& row : cLogRows)
        if (static_cast<size_t>(row.iMachine) < ids.size())
            AddLogRow(ids[static_cast<size_t>(row.iMachine)], row);
    // The time is the start of the last backup row of cLogRows, and the name is that of the first
    // machine, the machine of that row.
    TAppDB::updateLastBackupStatus(true, *ISOToDateTime("2024-05-02T10:12:44.205"),
                                   TvmxHardware::Read(vmxPaths.front()).DisplayName);
}

// The first of the schedules a new installation starts with, attached to the first two machines.
void AttachDefaultSchedule(const std::vector<std::string>& vmxPaths) {
    const TVMBackupSchedulesList schedules = TVMBackupSchedulesReader::ReadSchedules();
    if (schedules.Schedule.empty())
        return;
    // At most two; with one path only that machine gets the schedule.
    for (size_t i = 0; i < vmxPaths.size() && i < 2; ++i)
        TVMBackupJobsReader::addScheduletoVM(vmxPaths[i], schedules.Schedule.front().ScheduleID);
}

void AddMailSettings() {
    TEmailSettingsItem mail;
    mail.senderName = "Tolvane Backup";
    mail.senderAddress = "backup@example.com";
    mail.recipientName = "IT Desk";
    mail.recipientAddress = "it-desk@example.com";
    mail.smtpServer = "smtp.example.com";
    mail.smtpServerPort = 587;
    mail.smtpServerEncryption = smtpTLS;
    mail.smtpLoginID = "backup@example.com";
    mail.smtpPassword = "demo password";
    // Mail goes out on failure and on warning only, each with its own subject.
    mail.emailOnSuccess = false;
    mail.emailSuccess = "[Tolvane] Backup OK";
    mail.emailOnFail = true;
    mail.emailFail = "[Tolvane] Backup FAILED";
    mail.emailOnWarning = true;
    mail.emailWarning = "[Tolvane] Backup warning";
    TAppDB::updateEmailSettings(mail);
}

} // namespace

void AddHistoryDemo(const TSandbox& sandbox, const std::vector<std::string>& vmxPaths) {
    // With no machines nothing is written; AddMachinesAndLog also reads the first path.
    if (vmxPaths.empty())
        return;
    if (!FileExists(sandbox.DatabasePath()))
        sandbox.CreateDatabase(4);
    const std::string savedFolder = sUserAppSupportPath;
    // sUserAppSupportPath is process-wide, so it points at the sandbox only while the database is
    // open.
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();
    AddMachinesAndLog(vmxPaths);
    AttachDefaultSchedule(vmxPaths);
    AddMailSettings();
    TAppDB::disconnectSQLDatabase();
    sUserAppSupportPath = savedFolder;
}
