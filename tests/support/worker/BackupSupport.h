#pragma once

#include "testbed/ChildProcess.h"
#include "testbed/FakeVmware.h"
#include "testbed/SampleMachine.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/TestWorker.h"
#include "util/DateTime.h"
#include "worker/jobrecord/JobWorker.h"

#include "db/BackupArchiveRecord.h"

#include <optional>
#include <string>
#include <vector>

// An on-demand backup of the machine at sVmx, as the worker picks it up.
TjobWorker OnDemandJob(const std::string& sVmx);
// The path an open descriptor of this process names (for seams that fail one file).
std::string PathOfFd(int fd);

// Gives the machine at sVmx a daily schedule ("Every day") onto sTarget, first due at firstRun and keeping
// iQuota archives; its numeric identifier.
int AddDailySchedule(const std::string& sVmx, const std::string& sTarget, TDateTime firstRun, int iQuota);

// A machine to back up in a sandbox: the database knows it, the fake VMware Fusion runs it on request and
// a backup disk with its archive tree is the default target. The process-wide settings are the worker's,
// so its routines can run in the test process; RunWorker runs the real program on the same sandbox.
class TBackupFixtureState {
public:
    explicit TBackupFixtureState(const TSampleMachine& vm = StandardSampleMachine("Win 10"));

    TDatabaseFixtureState db;
    TFakeVmware vmware;
    TSampleMachine machine;
    std::string sVmx;
    std::string sVolume;

    // The worker with its cycles shortened; the job under test must be queued first. With a clock, its
    // cycles take that time for deciding what is due; extraArgs follow the two folders ("DEBUG"). A launch
    // that has not ended after iTimeoutSeconds is killed (exit code -1), so a worker that hangs fails the
    // test instead of holding it up.
    TChildResult RunWorker(int iCycles = 3, int iCyclePauseMs = 10,
                           std::optional<TDateTime> clock = std::nullopt,
                           const std::vector<std::string>& extraArgs = {}, int iTimeoutSeconds = 300) const;
    // The knobs RunWorker starts the worker with, for a test that starts it itself.
    static TWorkerKnobs Knobs(int iCycles, int iCyclePauseMs, std::optional<TDateTime> clock = std::nullopt);
    // Adds an on-demand backup of the machine, due now.
    void QueueOnDemandBackup() const;
    // Gives the machine a daily schedule ("Every day") on the fixture's disk, first due at firstRun and
    // keeping iQuota archives; its numeric identifier.
    int AddDailySchedule(TDateTime firstRun, int iQuota) const;

    std::vector<std::string> LogRows() const { return db.ActivityRows(); }
    // The messages of the worker program's log, and of the log that its routines write in this process.
    std::vector<std::string> WorkerLog() const;
    static std::vector<std::string> SysLog();
    // The newest archive row's identifier, 0 when there is none.
    int LastArchiveID() const;
    // Whether vmrun lists the temporary snapshot of the machine.
    bool HasTemporarySnapshot() const;
    // The files below an archive folder, relative to it, sorted.
    static std::vector<std::string> ArchivedFiles(const std::string& sTarget);
    // Every file row names a file of the archive folder whose size and MD5 digest are the row's.
    static void ExpectRowsMatchTheCopies(int ArchiveID);
};
