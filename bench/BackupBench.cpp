// Speed of a whole backup through the worker program against the physical limit of a copy that digests
// what it writes, on the same generated machine in the same run: the slower of md5sum alone over its files
// and cp -p of them onto the backup disk then sync. Figures are ratios to that limit; md5sum then cp -p,
// file by file, the two passes the backup once took, is printed beside them.
//
//   bench_BackupBench [machine size in MiB, default 4096] [folder, default TMPDIR] [rounds, default 3]
//                     [layout: mixed, extents or single, default mixed] [backup disk's folder, default
//                     the machine's folder] [worker program, default this build's]
//
// Each is run in turn for each round and the best time of each counts, so that other work on the machine
// disturbs the ratios as little as possible. After each backup, every file row's digest must be md5sum's
// of its source (from the timed md5sum run) and of its archived copy.
//
// The aims: the mixed layout and a single file at most 1.15 times the limit; split extents onto a backup
// disk that is not rotating (several files at once, hashed in parallel) at most 0.6 times md5sum alone.
// Extents onto a rotating disk, copied one at a time, are to be no slower than an earlier build: run both
// (the last argument) and compare.
// The machine has the small files of a bundle (configuration, descriptors, NVRAM, logs) and its disk:
// mixed, one large flat extent (half the size) and four split extents (an eighth each); extents, eight
// split extents of an eighth each (the layout of a growable disk); single, one flat extent. The backup disk
// may lie elsewhere (a memory file system stands for a solid-state disk); another build of the worker
// gives a baseline on the same machine.
#include "bench/ArchiveDigests.h"
#include "bench/BenchSupport.h"
#include "bench/CopyLimit.h"
#include "testbed/ChildProcess.h"
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "testbed/WorkerLaunch.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBSystem.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "platform/RotatingDisk.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/backup/FilesAtOnce.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The generated machine's large files, by name and size in MiB.
std::vector<std::pair<std::string, size_t>> DiskFiles(const std::string& sLayout, size_t iMiB) {
    std::vector<std::pair<std::string, size_t>> files;
    const int extents = sLayout == "extents" ? 8 : sLayout == "single" ? 0 : 4;
    if (sLayout != "extents")
        files.emplace_back("Large-flat.vmdk", sLayout == "single" ? iMiB : iMiB / 2);
    for (int i = 1; i <= extents; ++i)
        files.emplace_back("Split-f00" + std::to_string(i) + ".vmdk", iMiB / 8);
    return files;
}

TSampleMachine BenchMachine(const std::string& sLayout) {
    TSampleMachine vm("Bench Machine");
    vm.logFiles = 6;
    if (sLayout != "extents")
        vm.disks.push_back({"scsi0:0", "Large.vmdk", sdkMonolithicFlat, 1, 512});
    if (sLayout != "single")
        vm.disks.push_back({"scsi0:1", "Split.vmdk", sdkSplitFlat, sLayout == "extents" ? 8 : 4, 512});
    return vm;
}

// The two passes the backup once took, md5sum then cp -p of each file in turn, into sFolder; not flushed,
// as the backup then was not.
double TwoPasses(const std::vector<std::string>& files, const std::string& sFolder) {
    return TimeWritingInto(files, sFolder, [&] {
        for (const std::string& f : files) {
            RunChild("/usr/bin/md5sum", {"--", f});
            RunChild("/usr/bin/cp", {"-p", "--", f, sFolder});
        }
    });
}

// The layout's aim, none when it has none: against the limit, or for extents hashed in parallel against
// md5sum alone.
struct TLayoutAim {
    bool bAgainstLimit = true;
    double ratio = 0;
};

std::optional<TLayoutAim> AimOf(const std::string& sLayout, bool bRotatingDisk) {
    if (sLayout == "mixed" || sLayout == "single")
        return TLayoutAim{true, 1.15};
    if (sLayout == "extents" && !bRotatingDisk)
        return TLayoutAim{false, 0.6};
    return std::nullopt;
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

    const std::string layout = argc > 4 ? argv[4] : "mixed";
    const TSampleMachine vm = BenchMachine(layout);
    const std::string vmx = vm.Write(sandbox.Home() + "/Virtual Machines");
    const std::string folder = ExtractFilePath(vmx);
    for (const auto& [name, size] : DiskFiles(layout, mib))
        MakeFile(folder + name, size);
    TAppDB::AddVirtualMachine(vm.uuidBios, vmx, vm.name, false);
    std::optional<TSandbox> disk;
    if (argc > 5)
        disk.emplace(argv[5]);
    const std::string worker = argc > 6 ? argv[6] : "";
    const std::string volume = (disk ? disk->Base() : sandbox.Base()) + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
    TAppDB::setDefaultTarget(volume);

    std::vector<std::string> files;
    uint64_t total = 0;
    for (const std::string& name : ListFolderNames(folder)) {
        files.push_back(folder + name);
        total += static_cast<uint64_t>(getFileSize(folder + name));
    }

    // The baselines write where the backup does.
    const std::string scratch = (disk ? disk->Base() : sandbox.Base()) + "/baseline/";
    TCopyLimit limit;
    double twoPass = 1e9, backup = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const std::map<std::string, std::string> sources = limit.TimeMd5sum(files);
        limit.TimeCopySynced(files, scratch);
        twoPass = std::min(twoPass, TwoPasses(files, scratch));

        // Every timed run reads its sources from the page cache.
        for (const std::string& f : files)
            ReadWhole(f);
        TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
        // From the worker's start until it has closed the backup's log section.
        backup = std::min(backup, Seconds([&] {
                              const TWorkerLaunch run = RunWorkerForJobs(sandbox, 1, 600, worker);
                              Check(run.bJobsDone, "the worker did not end the backup job");
                          }));
        const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(round + 1);
        Check(archive.Status == bsSuccess, "the backup did not finish");
        Check(archive.ProcessedSize == total, "the backup did not copy every byte");
        const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(archive.ID);
        Check(rows.size() == files.size(), "the backup did not record every file");
        CheckRowDigests(
            rows, sources, [&](const std::string& sName) { return folder + sName; }, "the source");
        CheckRowDigests(
            rows, [&](const std::string& sName) { return archive.TargetPath + StoredFileName(sName); },
            "the archived copy");
        fs::remove_all(archive.TargetPath);
        ::sync();
    }

    std::printf("machine (%s): %zu files, %.0f MiB in %s, best of %d rounds\n", layout.c_str(), files.size(),
                static_cast<double>(total) / (1 << 20), sandbox.Base().c_str(), rounds);
    std::printf("backup disk in %s (%s), files at once %d, worker %s\n", volume.c_str(),
                IsOnRotatingDisk(volume) ? "rotating" : "not rotating", FilesAtOnceFor(volume),
                worker.empty() ? "of this build" : worker.c_str());
    limit.Print();
    limit.PrintAgainst("md5sum then cp -p, file by file", twoPass);
    limit.PrintAgainst("backup through the worker", backup);
    std::printf("backup / md5sum alone               %.2f\n", backup / limit.Md5sumAlone());
    TAppDB::disconnectSQLDatabase();
    TAims aims;
    if (const std::optional<TLayoutAim> aim = AimOf(layout, IsOnRotatingDisk(volume))) {
        if (aim->bAgainstLimit)
            aims.AtMost("backup / the limit", backup / limit.Limit(), aim->ratio);
        else
            aims.AtMost("backup / md5sum alone", backup / limit.Md5sumAlone(), aim->ratio);
    }
    return aims.Verdict();
}
