// The built-in demo: a sandboxed installation with a shut-down and a running sample machine, which the
// worker backs up and restores again, every step checked against the recorded digests. Then the desktop
// application starts on the sandbox, with the worker running as its service, when a person can see it (a
// display and a terminal, or --desktop with a display); otherwise the demo says how to look at the windows.
// The sandbox is removed when the demo ends, unless --keep asks to keep it.
// usage: tolvaneDemo [--desktop|--no-desktop] [--keep]
#include "testbed/DemoInstallation.h"
#include "testbed/Sandbox.h"
#include "testbed/WorkerLaunch.h"
#include "testbed/WorkerService.h"

#include "copy/Md5Digest.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/AppDBWorkQueue.h"
#include "process/ProcessSettings.h"
#include "shell/ChildProcess.h"
#include "util/StringUtil.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int gFailedChecks = 0;

void Check(bool bOK, const std::string& sWhat) {
    std::cout << (bOK ? "  ok      " : "  FAILED  ") << sWhat << '\n';
    if (!bOK)
        ++gFailedChecks;
}

// One launch of the worker for the jobs just queued, stopped as the service manager stops it once they
// are done.
void RunWorker(const TSandbox& sandbox, int iJobs) {
    TAppDB::disconnectSQLDatabase();
    const TWorkerLaunch run = RunWorkerForJobs(sandbox, iJobs);
    if (run.bStopped)
        std::cout << "tolvaneWorker was stopped after " << (run.bJobsDone ? "its " : "less than its ")
                  << iJobs << (iJobs == 1 ? " job\n" : " jobs\n");
    else
        std::cout << "tolvaneWorker ended by itself with code " << run.iExitCode << '\n';
    if (!run.sOutput.empty())
        std::cout << run.sOutput;
    Check(run.bJobsDone, "the worker did every job it was given");
}

// The archive of a machine: its newest row.
int ArchiveOf(const std::string& sVmx) {
    TSqlStatement q(TAppDB::Connection(), "SELECT MAX(ID) FROM BackupArchive WHERE VMID = ?1");
    q.Bind(1, TAppDB::VMIDforVirtualMachineVmx(sVmx));
    return q.Step() ? static_cast<int>(q.Int(0)) : -1;
}

// Every archived file against the digest recorded for it.
void ShowArchive(int iArchive) {
    const TBackupArchiveRecord r = TAppDB::BARecordforArchiveID(iArchive);
    std::cout << "\nArchive " << iArchive << ": status " << r.Status << " \"" << r.Info << "\"\n  folder "
              << r.TargetPath << '\n';
    Check(r.Status == bsSuccess || r.Status == bsDecompressed, "the last job on the archive reports success");
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(iArchive)) {
        std::string stored = line.FileName;
        if (EndsWith(LowerCase(stored), ".vmx"))
            stored = stored.substr(0, stored.size() - 4) + ".tvx";
        const std::string digest = Md5OfFile(r.TargetPath + stored);
        Check(!line.Hash.empty() && digest == line.Hash, line.FileName + "  " + line.Hash);
    }
}

// Every restored file against the digest recorded at backup time; the configuration is rewritten on
// purpose (display name, saved state) and only has to be there.
void ShowRestore(int iArchive, const std::string& sFolder, bool bRunning) {
    std::cout << "\nRestore of archive " << iArchive << (bRunning ? " into its running state" : "") << ": "
              << sFolder << '\n';
    Check(!sFolder.empty() && fs::is_directory(sFolder), "the restored bundle exists");
    if (sFolder.empty())
        return;
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(iArchive)) {
        const bool snapshotFile = StartsWith(line.FileName, "backupSnapshot/");
        const std::string name = snapshotFile ? line.FileName.substr(15) : line.FileName;
        if (snapshotFile && !bRunning)
            continue;
        if (snapshotFile && !(EndsWith(name, ".vmsn") || EndsWith(name, ".vmem")))
            continue;
        const std::string path = sFolder + "/" + name;
        if (EndsWith(LowerCase(name), ".vmx"))
            Check(fs::exists(path), name + " restored (rewritten with the restored name)");
        else
            Check(Md5OfFile(path) == line.Hash, name + " matches " + line.Hash);
    }
}

std::string RestoredFolder(const std::string& sChosen, const std::string& sMachine) {
    if (!fs::is_directory(sChosen))
        return {};
    for (const auto& entry : fs::directory_iterator(sChosen))
        if (StartsWith(entry.path().filename().string(), sMachine + " - backup "))
            return entry.path().string();
    return {};
}

enum class TDesktopChoice { dcWhenSeen, dcAlways, dcNever };

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The desktop application on the sandbox, with the demo's machines, archives and activity log, and the
// worker running beside it as its service would, so that what a person queues in the windows is carried
// out; the demo ends when the window is closed, and the worker with it. It starts only where someone can
// see it, so the demo never waits for a person who is not there.
int ShowDesktop(const TSandbox& sandbox, const TDemoInstallation& demo, TDesktopChoice choice) {
    const bool seen =
        DisplayAvailable() && (choice == TDesktopChoice::dcAlways || ::isatty(STDIN_FILENO) != 0);
    if (choice == TDesktopChoice::dcNever || !seen) {
        std::cout << "\nTo look at the windows: scripts/screenshots writes a picture of each one"
                  << (DisplayAvailable() ? ", or run scripts/demo --desktop.\n" : " (no display here).\n");
        return 0;
    }
    TWorkerService service(sandbox);
    std::cout << "\nThe worker runs on the sandbox as its service would, started again a second after each "
                 "launch, until the desktop application ends.\n"
              << "Starting the desktop application on the sandbox; close its window to end the demo.\n"
              << std::flush;
    TSpawnRequest request;
    request.sProgram = BuiltProgramPath("tolvaneDemoDesktop");
    request.args = {demo.sVolumeTools};
    // Started from the user's session, as a desktop's menu starts it: in the home folder.
    request.sDirectory = sandbox.Home();
    request.output = TStdStream::ssInherit;
    request.extraEnvironment = {{"HOME", sandbox.Home()}, {"TOLVANE_ROOT", sandbox.SystemRoot()}};
    TChildProcess desktop(request);
    const int exitCode = desktop.Wait();
    service.Stop();
    std::cout << "The desktop application ended with exit code " << exitCode << ".\n"
              << "The worker service was stopped after " << service.Launches()
              << (service.Launches() == 1 ? " launch.\n" : " launches.\n");
    return exitCode;
}

// The demo's run in its sandbox; the exit code of the demo.
int RunDemo(const TSandbox& sandbox, TDesktopChoice desktopChoice) {
    const TDemoInstallation demo = BuildDemoInstallation(sandbox);
    const std::string& officeVmx = demo.sOfficeVmx;
    const std::string& webVmx = demo.sWebVmx;
    std::cout << "Sandbox: " << sandbox.Base() << "\nBackup target: " << demo.sVolume << "\n";
    std::cout << "Machines: " << officeVmx << " (shut down)\n          " << webVmx << " (running)\n\n";

    sProgName = "tolvaneDemo";
    const TDateTime due = IncMilliSeconds(Now(), -1000);
    TAppDB::AddVMJobToQueue(officeVmx, 0, 0, 0, "", jtOnDemand, due);
    TAppDB::AddVMJobToQueue(webVmx, 0, 0, 0, "", jtOnDemand, due);
    RunWorker(sandbox, 2);

    const int officeArchive = ArchiveOf(officeVmx);
    const int webArchive = ArchiveOf(webVmx);
    ShowArchive(officeArchive);
    ShowArchive(webArchive);

    // A compress and decompress round trip of the shut-down machine's archive before it is restored.
    TAppDB::AddVMJobToQueue(officeVmx, 0, officeArchive, 0, "", jtZip, IncMilliSeconds(Now(), -1000));
    std::cout << '\n';
    RunWorker(sandbox, 1);
    const TBackupArchiveRecord zipped = TAppDB::BARecordforArchiveID(officeArchive);
    std::cout << "\nCompressed archive " << officeArchive << ": " << zipped.TargetPath << zipped.ZipFileName
              << " (" << zipped.CompressedSize << " bytes)\n";
    Check(zipped.bCompressed && fs::exists(zipped.TargetPath + zipped.ZipFileName),
          "the archive is one zip file");
    TAppDB::AddVMJobToQueue(officeVmx, 0, officeArchive, 0, "", jtUnZip, IncMilliSeconds(Now(), -1000));
    RunWorker(sandbox, 1);
    Check(!TAppDB::BARecordforArchiveID(officeArchive).bCompressed, "the archive is decompressed again");
    ShowArchive(officeArchive);

    const std::string chosen = sandbox.Home() + "/Restored";
    fs::create_directories(chosen);
    const TDateTime now = IncMilliSeconds(Now(), -1000);
    TAppDB::AddVMJobToQueue(officeVmx, 0, officeArchive, 0, chosen, jtRestore, now);
    TAppDB::AddVMJobToQueue(webVmx, 0, webArchive, 0, chosen, jtRestoreRunning, now);
    std::cout << '\n';
    RunWorker(sandbox, 2);
    ShowRestore(officeArchive, RestoredFolder(chosen, demo.sOfficeName), false);
    ShowRestore(webArchive, RestoredFolder(chosen, demo.sWebName), true);

    std::cout << "\nWorker log: " << sandbox.WorkerLogFile() << "\nDatabase:   " << sandbox.DatabasePath()
              << "\n\n"
              << (gFailedChecks == 0 ? "Every check passed."
                                     : std::to_string(gFailedChecks) + " checks failed.")
              << '\n';
    TAppDB::disconnectSQLDatabase();
    if (gFailedChecks != 0)
        return 1;
    return ShowDesktop(sandbox, demo, desktopChoice) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    TDesktopChoice desktopChoice = TDesktopChoice::dcWhenSeen;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--desktop") == 0)
            desktopChoice = TDesktopChoice::dcAlways;
        else if (std::strcmp(argv[i], "--no-desktop") == 0)
            desktopChoice = TDesktopChoice::dcNever;
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else {
            std::cerr << "usage: tolvaneDemo [--desktop|--no-desktop] [--keep]\n";
            return 2;
        }
    }
    TSandbox sandbox;
    if (keep)
        sandbox.Keep();
    const int exitCode = RunDemo(sandbox, desktopChoice);
    std::cout << (keep ? "\nThe sandbox is kept: " + sandbox.Base() + "\n"
                       : "\nThe sandbox is removed (--keep keeps it).\n");
    return exitCode;
}
