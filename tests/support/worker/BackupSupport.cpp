/*
 * Sets up a sandboxed machine for the worker's backup tests and gives helpers that inspect what a
 * backup left behind. The constructor sets the process-wide worker settings, registers the sample
 * machine in the database and makes a backup disk the default target, so worker routines can run
 * inside the test process. RunWorker starts the real program on the same sandbox with the knobs
 * from Knobs. After a run, LastArchiveID, ArchivedFiles and ExpectRowsMatchTheCopies compare
 * database rows with the files on disk, and WorkerLog and SysLog read the two logs.
 */
#include "tests/support/worker/BackupSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "settingsfiles/ZRSettings.h"
#include "types/SnapshotName.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TjobWorker OnDemandJob(const std::string& sVmx) {
    TjobWorker job;
    job.sVmx = sVmx;
    job.JobType = jtOnDemand;
    job.ScheduleType = stOnDemand;
    return job;
}

std::string PathOfFd(int fd) {
    std::error_code ec;
    // The error-code overload returns an empty path for a closed or unknown descriptor instead of
    // throwing.
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// vmware is built from db's sandbox, so db must stay declared before vmware in the class;
// TOLVANE_FAKE_VMRUN_STATE is then removed from the environment so that a value set earlier in
// this process reaches neither the fake nor any child started from here.
TBackupFixtureState::TBackupFixtureState(const TSampleMachine& vm)
    : vmware(db.sandbox.FakeVmrunPath()), machine(vm) {
    ::unsetenv("TOLVANE_FAKE_VMRUN_STATE");
    db.sandbox.WriteEnvironmentFile();
    sProgName = "tolvaneWorker";
    sVmrunPath = db.sandbox.FakeVmrunPath();
    sMd5Path = "/usr/bin/md5sum";
    sAppLibraryPath = BuiltBundleLibraryPath();
    // Write returns the path of the written .vmx, which the database row, the default commands and
    // every later helper use.
    sVmx = machine.Write(db.sandbox.Home() + "/Virtual Machines");
    TAppDB::AddVirtualMachine(machine.uuidBios, sVmx, machine.name, false);
    sVolume = db.sandbox.Base() + "/Backup Disk";
    fs::create_directories(sVolume + "/Tolvane/Archive");
    TAppDB::setDefaultTarget(sVolume);
}

TWorkerKnobs TBackupFixtureState::Knobs(int iCycles, int iCyclePauseMs, std::optional<TDateTime> clock) {
    TWorkerKnobs knobs = ShortLaunch(iCycles, iCyclePauseMs);
    knobs.clock = clock;
    return knobs;
}

TChildResult TBackupFixtureState::RunWorker(int iCycles, int iCyclePauseMs, std::optional<TDateTime> clock,
                                            const std::vector<std::string>& extraArgs,
                                            int iTimeoutSeconds) const {
    return RunTestWorker(db.sandbox, Knobs(iCycles, iCyclePauseMs, clock), extraArgs, iTimeoutSeconds);
}

void TBackupFixtureState::QueueOnDemandBackup() const {
    TAppDB::AddVMJobToQueue(sVmx, 0, 0, 0, "", jtOnDemand, Now());
}

int AddDailySchedule(const std::string& sVmx, const std::string& sTarget, TDateTime firstRun, int iQuota) {
    TScheduleItem item;
    item.Description = "Every day";
    item.eType = stDate;
    item.iRepeatAfter = 1;
    item.bUnlimited = true;
    item.iQuota = iQuota;
    item.sTarget = sTarget;
    item.dDate = DateOf(firstRun);
    // Time is firstRun's offset from DateOf(firstRun): with firstRun at 14:30 and DateOf giving
    // that day's midnight, Time is 14.5 × 3,600,000 = 52,200,000 ms.
    item.Time = firstRun.ms - DateOf(firstRun).ms;
    // The schedule entry is made first to get its string id; the machine is then put on the job
    // list, the schedule filled in and linked to the machine, and the numeric id is parsed from
    // the string id.
    const std::string id = TVMBackupSchedulesReader::addtoSchedulesList(item.Description);
    TVMBackupJobsReader::addVMtoJobList(sVmx);
    TVMBackupSchedulesReader::updateSchedule(id, item);
    TVMBackupJobsReader::addScheduletoVM(sVmx, id);
    return TVMBackupSchedulesReader::ParseIDFromScheduleID(id);
}

int TBackupFixtureState::AddDailySchedule(TDateTime firstRun, int iQuota) const {
    // Default settings are created before the free function adds the schedule with the fixture's
    // machine and disk.
    TZRSettings::CreateDefaults();
    return ::AddDailySchedule(sVmx, sVolume, firstRun, iQuota);
}

std::vector<std::string> TBackupFixtureState::WorkerLog() const {
    return LogMessages(db.sandbox.WorkerLogFile());
}

std::vector<std::string> TBackupFixtureState::SysLog() {
    // Static, since the path comes from the process-wide system log setting rather than from the
    // sandbox.
    return LogMessages(sSystemLogPath + sSystemLogFileName);
}

int TBackupFixtureState::LastArchiveID() const {
    TSqlStatement q(TAppDB::Connection(), "SELECT MAX(\"ID\") FROM \"BackupArchive\"");
    // MAX returns one row even for an empty table, with NULL as its value, so the fallback 0 only
    // covers a failed step.
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

bool TBackupFixtureState::HasTemporarySnapshot() const {
    const TChildResult list = vmware.Vmrun({"-T", "Fusion", "listSnapshots", sVmx});
    // The name is matched as a whole line between newlines, so a snapshot whose name merely
    // contains it does not count; the listing's header line comes first, so a match never needs
    // the output's start.
    return list.sOutput.find(std::string("\n") + cTemporarySnapshotName + "\n") != std::string::npos;
}

std::vector<std::string> TBackupFixtureState::ArchivedFiles(const std::string& sTarget) {
    std::vector<std::string> files;
    // Throws when sTarget does not exist; only entries that are regular files, links followed, are
    // listed.
    for (const auto& entry : fs::recursive_directory_iterator(sTarget))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), sTarget).string());
    std::sort(files.begin(), files.end());
    return files;
}

void TBackupFixtureState::ExpectRowsMatchTheCopies(int ArchiveID) {
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(ArchiveID);
    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(ArchiveID);
    // In a void function ASSERT returns at once, so an archive with no detail rows fails instead
    // of passing with nothing checked.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(archive.FileCount, static_cast<int>(rows.size()));
    for (const TBackupArchiveDetailRecord& row : rows) {
        const std::string copy = archive.TargetPath + StoredFileName(row.FileName);
        // HashType 1 must go with an MD5 digest: the row's hash is compared with the MD5 of the
        // stored copy, and its size with the copy's size.
        EXPECT_EQ(row.HashType, 1) << row.FileName;
        EXPECT_EQ(row.Hash, Md5OfFile(copy)) << row.FileName;
        EXPECT_EQ(row.FileSize, static_cast<uint64_t>(getFileSize(copy))) << row.FileName;
    }
}
