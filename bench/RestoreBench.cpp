// Speed of a restore through the worker program against the physical limit of a copy that digests what
// it writes, on the same archive in the same run: the slower of md5sum alone over the archived files and
// cp -p of them into the restore's file system then sync. Figures are ratios to that limit; cp -p then
// md5sum, the two passes a checked restore once took, is printed beside them.
//
//   bench_RestoreBench [disk size in MiB, default 2048] [folder, default TMPDIR] [rounds, default 3]
//                      [worker program, default this build's] [restore folder's parent, default the
//                      archive's folder]
//
// The restore, like the baselines' copies, may go to another file system: a memory file system shows the
// cost of the reads and both digests without the disk's writes.
// The archive is made once by a backup through the worker, its rows' digests checked against the machine's
// files; each round runs the baselines and the restore in turn, each from an archive in the page cache, and
// the best time of each counts. After each restore every restored file but the configuration file must
// have its row's digest, by md5sum: the worker checks the configuration file's digest, then writes the
// restored machine's new name into it, so its bytes are no longer the row's.
//
// The aim: the restore, with both its digests (of the archive as read and of the copy as read back), at
// most 1.15 times the limit.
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
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "worker/archive/ArchiveFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The two passes a checked restore once took, cp -p then md5sum of the copy, file by file, into sFolder;
// not flushed, as that restore was not.
double TwoPasses(const std::vector<std::string>& files, const std::string& sFolder) {
    return TimeWritingInto(files, sFolder, [&] {
        for (const std::string& f : files) {
            RunChild("/usr/bin/cp", {"-p", "--", f, sFolder});
            RunChild("/usr/bin/md5sum", {"--", sFolder + "/" + ExtractFileName(f)});
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2048;
    const char* tmp = std::getenv("TMPDIR");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string worker = argc > 4 ? argv[4] : "";
    TSandbox sandbox(argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp"));
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();
    const struct passwd* pw = ::getpwuid(::geteuid());
    TAppDB::SystemSetUserID(pw ? pw->pw_name : "", "staff", "");

    TSampleMachine vm("Bench Machine");
    vm.disks.push_back({"scsi0:0", "Large.vmdk", sdkMonolithicFlat, 1, 512});
    const std::string vmx = vm.Write(sandbox.Home() + "/Virtual Machines");
    MakeFile(ExtractFilePath(vmx) + "Large-flat.vmdk", mib);
    TAppDB::AddVirtualMachine(vm.uuidBios, vmx, vm.name, false);
    const std::string volume = sandbox.Base() + "/Backup Disk";
    fs::create_directories(volume + "/Tolvane/Archive");
    TAppDB::setDefaultTarget(volume);
    TAppDB::AddVMJobToQueue(vmx, 0, 0, 0, "", jtOnDemand, Now());
    Check(RunWorkerForJobs(sandbox, 1).bJobsDone, "the worker did not end the backup job");
    const TBackupArchiveRecord archive = TAppDB::BARecordforArchiveID(1);
    Check(archive.Status == bsSuccess, "the backup did not finish");
    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(archive.ID);
    CheckRowDigests(
        rows, [&](const std::string& sName) { return ExtractFilePath(vmx) + sName; }, "the machine's file");
    // The configuration file is checked by the worker before it takes the restored bundle's name, so its
    // digest is no longer the row's.
    TBackupArchiveDetailList restoredUnchanged;
    std::copy_if(
        rows.begin(), rows.end(), std::back_inserter(restoredUnchanged),
        [](const TBackupArchiveDetailRecord& row) { return ExtractFileExt(row.FileName) != ".vmx"; });
    std::vector<std::string> archived;
    for (const TBackupArchiveDetailRecord& row : rows)
        archived.push_back(archive.TargetPath + StoredFileName(row.FileName));

    std::optional<TSandbox> elsewhere;
    if (argc > 5)
        elsewhere.emplace(argv[5]);
    const std::string into = elsewhere ? elsewhere->Base() : sandbox.Base();
    const std::string scratch = into + "/baseline", restores = into + "/Restores";
    TCopyLimit limit;
    double twoPass = 1e9, restore = 1e9;
    for (int round = 0; round < rounds; ++round) {
        limit.TimeMd5sum(archived);
        limit.TimeCopySynced(archived, scratch);
        twoPass = std::min(twoPass, TwoPasses(archived, scratch));

        fs::create_directories(restores);
        for (const std::string& f : archived)
            ReadWhole(f);
        TAppDB::AddVMJobToQueue(vmx, 0, archive.ID, 0, restores, jtRestore, Now());
        restore = std::min(restore, Seconds([&] {
                               const TWorkerLaunch run = RunWorkerForJobs(sandbox, 1, 600, worker);
                               Check(run.bJobsDone, "the worker did not end the restore job");
                           }));
        Check(TAppDB::BARecordforArchiveID(archive.ID).Info == "Restored",
              "the restore did not pass its checks");
        const std::vector<std::string> bundles = ListFolderNames(restores);
        Check(bundles.size() == 1, "the restore did not make one bundle");
        CheckRowDigests(
            restoredUnchanged,
            [&](const std::string& sName) {
                return restores + "/" + bundles.front() + "/" + ExtractFileName(sName);
            },
            "the restored copy");
        fs::remove_all(restores);
        ::sync();
    }

    uint64_t total = 0;
    for (const std::string& f : archived)
        total += static_cast<uint64_t>(getFileSize(f));
    std::printf("archive of %zu files, %.0f MiB in %s, restored into %s, best of %d rounds, worker %s\n",
                archived.size(), static_cast<double>(total) / (1 << 20), sandbox.Base().c_str(), into.c_str(),
                rounds, worker.empty() ? "of this build" : worker.c_str());
    limit.Print();
    limit.PrintAgainst("cp -p then md5sum, file by file", twoPass);
    limit.PrintAgainst("restore through the worker", restore);
    TAppDB::disconnectSQLDatabase();
    TAims aims;
    aims.AtMost("restore / the limit", restore / limit.Limit(), 1.15);
    return aims.Verdict();
}
