// Speed of a whole backup through the worker program against the tools the backup once used, on the same
// generated machine in the same run: md5sum alone over its files, and md5sum followed by cp -p (with and
// without a final sync) file by file. Figures are ratios to md5sum alone.
//
//   bench_BackupBench [machine size in MiB, default 4096] [folder, default TMPDIR] [rounds, default 3]
//
// The three are run in turn for each round and the best time of each counts, so that other work on the
// machine disturbs the ratios as little as possible.
// The machine has one large flat disk extent (half the size), four split extents (an eighth each) and the
// small files of a bundle (configuration, descriptors, NVRAM, logs).
#include "bench/BenchSupport.h"
#include "testbed/ChildProcess.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "testbed/WorkerLaunch.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "settings/ProcessSettings.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void ReadWhole(const std::string& sPath) {
    std::vector<char> buf(4 << 20);
    const int fd = ::open(sPath.c_str(), O_RDONLY);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
}

TSampleMachine BenchMachine() {
    TSampleMachine vm("Bench Machine");
    vm.logFiles = 6;
    vm.disks.push_back({"scsi0:0", "Large.vmdk", sdkMonolithicFlat, 1, 512});
    vm.disks.push_back({"scsi0:1", "Split.vmdk", sdkSplitFlat, 4, 512});
    return vm;
}

void Check(bool bOK, const char* sWhat) {
    if (bOK)
        return;
    std::fprintf(stderr, "bench failed: %s\n", sWhat);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4096;
    const char* tmp = std::getenv("TMPDIR");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    TSandbox sandbox(argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp"));
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();

    const TSampleMachine vm = BenchMachine();
    const std::string vmx = vm.Write(sandbox.Home() + "/Virtual Machines");
    const std::string folder = ExtractFilePath(vmx);
    MakeFile(folder + "Large-flat.vmdk", mib / 2);
    for (int i = 1; i <= 4; ++i)
        MakeFile(folder + "Split-f00" + std::to_string(i) + ".vmdk", mib / 8);
    TAppDB::AddVirtualMachine(vm.uuidBios, vmx, vm.name, false);
    const std::string volume = sandbox.Base() + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
    TAppDB::setDefaultTarget(volume);

    std::vector<std::string> files;
    uint64_t total = 0;
    for (const std::string& name : ListFolderNames(folder)) {
        files.push_back(folder + name);
        total += static_cast<uint64_t>(getFileSize(folder + name));
    }
    // Every timed run reads its sources from the page cache.
    for (const std::string& f : files)
        ReadWhole(f);

    const std::string scratch = sandbox.Base() + "/two-pass/";
    std::vector<std::string> copies;
    for (const std::string& f : files)
        copies.push_back(scratch + ExtractFileName(f));
    double md5sum = 1e9, twoPass = 1e9, twoPassSynced = 1e9, backup = 1e9;
    for (int round = 0; round < rounds; ++round) {
        md5sum = std::min(md5sum, Seconds([&] { RunChild("/usr/bin/md5sum", files); }));

        fs::create_directories(scratch);
        const double copy = Seconds([&] {
            for (const std::string& f : files) {
                RunChild("/usr/bin/md5sum", {"--", f});
                RunChild("/usr/bin/cp", {"-p", "--", f, scratch});
            }
        });
        const double flush = Seconds([&] { RunChild("/usr/bin/sync", copies); });
        twoPass = std::min(twoPass, copy);
        twoPassSynced = std::min(twoPassSynced, copy + flush);
        fs::remove_all(scratch);
        ::sync();

        TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
        // From the worker's start until it has closed the backup's log section.
        backup = std::min(backup, Seconds([&] {
                              const TWorkerLaunch run = RunWorkerForJobs(sandbox, 1);
                              Check(run.bJobsDone, "the worker did not end the backup job");
                          }));
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(round + 1);
        Check(archive.Status == bsSuccess, "the backup did not finish");
        Check(archive.ProcessedSize == total, "the backup did not copy every byte");
        fs::remove_all(archive.TargetPath);
        ::sync();
        // Archive folders are named by the second the backup began.
        ::sleep(1);
    }

    std::printf("machine: %zu files, %.0f MiB in %s, best of %d rounds\n", files.size(),
                static_cast<double>(total) / (1 << 20), sandbox.Base().c_str(), rounds);
    std::printf("md5sum alone                      %7.2f s  1.00\n", md5sum);
    std::printf("md5sum then cp -p, file by file   %7.2f s  %.2f\n", twoPass, twoPass / md5sum);
    std::printf("  the same, then sync             %7.2f s  %.2f\n", twoPassSynced, twoPassSynced / md5sum);
    std::printf("backup through the worker         %7.2f s  %.2f\n", backup, backup / md5sum);
    std::printf("backup / (md5sum then cp -p)      %.2f\n", backup / twoPass);
    std::printf("backup / (md5sum, cp -p, sync)    %.2f\n", backup / twoPassSynced);
    TAppDB::disconnectSQLDatabase();
    return 0;
}
