// The database work around each backed-up file (the archive counters, the file row with its digest, the
// activity-log row) must not grow with the size of the tables: the same backup of many tiny files runs
// against an empty database and against one whose file-row and activity-log tables hold a million rows
// each, and the time per file of each is printed with their ratio. The aim: that ratio at most 1.2.
//
//   bench_BackupRowCostBench [rows, default 1000000] [files, default 200] [rounds, default 3]
//                            [database folder, default TMPDIR] [files folder, default /dev/shm]
//
// The tiny files lie on a memory file system when there is one, so that the copies cost next to nothing
// and the database, on the disk like the user's, is what the figures show. The best round counts.
#include "bench/BenchSupport.h"
#include "testbed/Sandbox.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/SqlStatement.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "worker/backup/BackupCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Archives of 50 files each, and as many activity-log rows of the same machine: the newest rows of a
// backup land at the end of both tables and of their indexes, the case of a long-used installation.
void FillTables(long iRows) {
    const std::string rows = std::to_string(iRows - 1);
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        rows +
        ") INSERT INTO \"BackupArchiveDetails\" (\"BackupArchiveID\", \"ID\", \"FileName\", \"FileSize\", "
        "\"HashType\", \"Hash\") SELECT x / 50 + 1, x % 50 + 1, 'Virtual Disk-s' || (x % 50 + 1) || '.vmdk', "
        "'2147483648', 1, lower(hex(randomblob(16))) FROM n;"
        "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        rows +
        ") INSERT INTO \"Log\" (\"BackupDateTime\", \"VMID\", \"Process\", \"Status\", \"Level\", "
        "\"Description\") SELECT '2024-01-01T00:00:00.000', 1, 5, 1, 1, 'Virtual Disk-s' || (x % 50 + 1) || "
        "'.vmdk' FROM n;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(iRows / 50) +
        ") INSERT INTO \"BackupArchive\" (\"BackupDateTime\", \"VMID\", \"ScheduleID\", \"Type\", "
        "\"Status\", "
        "\"Volume\", \"TotalSize\", \"TargetPath\") SELECT '2024-01-01T00:00:00.000', 1, 0, 5, 1, "
        "'/Volumes/B', "
        "'0', '/Volumes/B/Tolvane/Archive/h/001/OnDemand/' || x || '/' FROM n;"
        "COMMIT;";
    ExecuteScript(TAppDB::Connection(), sql.c_str());
}

struct TInstallation {
    std::unique_ptr<TSandbox> sandbox;
    void Use() const {
        TAppDB::disconnectSQLDatabase();
        sUserAppSupportPath = sandbox->UserAppSupportPath();
        sSystemLogPath = sandbox->SystemLogPath();
        TAppDB::connectToSQLDatabase();
    }
};

TInstallation MakeInstallation(const std::string& sParent, const std::string& sVmx, long iRows) {
    TInstallation inst{std::make_unique<TSandbox>(sParent)};
    inst.sandbox->CreateDatabase(4);
    fs::create_directories(inst.sandbox->SystemLogPath());
    inst.Use();
    TAppDB::AddVirtualMachine("bench-uuid", sVmx, "Bench Machine", false);
    if (iRows > 0)
        FillTables(iRows);
    return inst;
}

// Seconds per file of one backup of the files into a new archive.
double PerFile(const std::string& sVmx, const TVMFileList& files, const std::string& sTarget) {
    fs::remove_all(sTarget);
    fs::create_directories(sTarget);
    TjobWorker job;
    job.sVmx = sVmx;
    job.JobType = jtOnDemand;
    job.ScheduleType = stOnDemand;
    job.sTarget = sTarget;
    job.ArchiveID = TAppDB::AddBackupArchive(sVmx, 0, bsRunning, "/Volumes/B", sTarget, stOnDemand, 0, Now());
    TStepResult result = srFailed;
    const double s = Seconds([&] { result = BackupShutdownVM(job, files); });
    Check(result == srDone, "a file was not copied");
    return s / static_cast<double>(files.size());
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int fileCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dbParent = argc > 4 ? argv[4] : (tmp && *tmp ? tmp : "/tmp");
    const std::string filesParent =
        argc > 5 ? argv[5] : (fs::is_directory("/dev/shm") ? "/dev/shm" : dbParent);

    sProgName = "tolvaneWorker";
    sSystemLogFileName = "tolvaneWorker.log";
    TSandbox machineSandbox(filesParent);
    const std::string folder = machineSandbox.Base() + "/Bench Machine.vmwarevm/";
    fs::create_directories(folder);
    const std::string vmx = folder + "Bench Machine.vmx";
    TVMFileList files;
    for (int i = 1; i <= fileCount; ++i) {
        const std::string name = "small-" + std::to_string(i) + ".log";
        std::ofstream(folder + name) << std::string(1024, 'x');
        files.push_back(name);
    }
    const std::string target = machineSandbox.Base() + "/archive/";

    const TInstallation empty = MakeInstallation(dbParent, vmx, 0);
    std::unique_ptr<TInstallation> full;
    const double fill =
        Seconds([&] { full = std::make_unique<TInstallation>(MakeInstallation(dbParent, vmx, rows)); });

    double emptyCost = 1e9, fullCost = 1e9;
    for (int round = 0; round < rounds; ++round) {
        empty.Use();
        emptyCost = std::min(emptyCost, PerFile(vmx, files, target));
        full->Use();
        fullCost = std::min(fullCost, PerFile(vmx, files, target));
    }
    TAppDB::disconnectSQLDatabase();

    std::printf("%d files of 1 kB in %s, databases in %s, best of %d rounds\n", fileCount,
                filesParent.c_str(), dbParent.c_str(), rounds);
    std::printf("filled %ld rows each into the file rows and the activity log in %.1f s\n", rows, fill);
    std::printf("per file, empty database        %7.2f ms\n", emptyCost * 1000);
    std::printf("per file, %8ld rows           %7.2f ms\n", rows, fullCost * 1000);
    TAims aims;
    aims.AtMost("ratio per file, " + std::to_string(rows) + " rows / empty", fullCost / emptyCost, 1.2);
    return aims.Verdict();
}
