/*
 * Runs zip over an include list in the archive folder and turns zip's dot output into the current
 * job's progress. ZipFileList picks a dot size from the total input size and checks that the list
 * exists. It then removes any file already under the zip's name and runs zip through runZip, with
 * the list given as "-i@" and "." as the input. ZipCallBack counts the dots in each output chunk
 * zip hands back and stores half of them as progress.
 */
#include "worker/archivejobs/ZipFileList.h"

#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "shell/ZipArguments.h"
#include "util/FileSystem.h"
#include "worker/jobrecord/StepHold.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Each output callback sleeps this many milliseconds before it updates the database.
constexpr int cCallBackPauseMs = 10;
constexpr uint64_t cSmallestDotSizeK = 32;

// One dot per hundredth of the input; zip refuses dot sizes from 1k to 31k (0k turns the dots off).
std::string DotSizeFor(uint64_t iTotalSize) {
    // With no size known there is no hundredth to work from, so a fixed 10 MiB dot is used.
    if (iTotalSize == 0)
        return "10m";
    // For 1,000,000 bytes, 10,000 bytes / 1024 gives 9 KiB, which lies in the refused range and
    // becomes "32k". Below 102,400 bytes, kibibytes is 0, so dotFileSize answers "0k" and no dots
    // are printed.
    const uint64_t kibibytes = iTotalSize / 100 / 1024;
    if (kibibytes > 0 && kibibytes < cSmallestDotSizeK)
        return std::to_string(cSmallestDotSizeK) + "k";
    return dotFileSize(iTotalSize / 100);
}

} // namespace

TStepResult ZipFileList(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sZipName,
                        const std::string& sListName, uint64_t iTotalSize) {
    const std::string& sFolder = folder.Path();
    const std::string listPath = sFolder + sListName;
    const std::string dotSize = DotSizeFor(iTotalSize);
    if (!FileExists(listPath)) {
        WriteSysLogLine("Error - file not found " + listPath);
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         listPath + " compress filelist not found.");
        return srFailed;
    }
    WriteSysLogLine("Zipping files: " + listPath);
    // Removing an old file of the zip's name makes zip write a new archive instead of adding to
    // the old one.
    folder.Remove(sZipName);
    // "-r" recurses into "." limited by the "-i@" include list, "-q" quiets zip, and "-dg" with
    // "-ds" prints one global dot per dotSize of input.
    TScriptArguments options = {"-r", "-i@" + sListName, "-q", "-dg", "-ds", dotSize};
    // zip's temporary file goes beside the list, so that it goes with the list's folder.
    if (const std::string listFolder = ExtractFilePath(sListName); !listFolder.empty())
        options.insert(options.end(), {"-b", listFolder});
    const int status = runZip(
        ".", sZipName, sFolder, [](const std::string& output) { ZipCallBack(output); }, options);
    // A missing zip or a nonzero status both fail the step; the job log names the status when
    // there is one, and otherwise says the zip is missing.
    if (!FileExists(sFolder + sZipName) || status != 0) {
        WriteSysLogLine("Error: file to compress not created " + sZipName + " zip returns error " +
                        std::to_string(status));
        TAppDB::WriteLog(job.sVmx, bpCompressing, bsFailed, llDetail,
                         status != 0 ? sZipName + " Zip error:" + std::to_string(status)
                                     : sZipName + " file does not exist.");
        return srFailed;
    }
    TAppDB::WriteLog(job.sVmx, bpCompressing, bsSuccess, llDetail, sZipName);
    return srDone;
}

int runZip(const std::string& sInput, const std::string& sZipName, const std::string& sFolder,
           const TLaunchProcedure& CallBack, const TScriptArguments& options) {
    TScriptArguments args = options;
    // The caller's options come first, then the zip's name, then the input, so that zip reads them
    // in that order.
    args.push_back(ZipArchiveArgument(sZipName));
    args.push_back(sInput);
    return TShell::LaunchTask(sZipPath, sFolder, args, CallBack, ToolLimits(TTool::tlZip));
}

std::string dotFileSize(uint64_t iSize) {
    // For 3 GiB, the loop goes 3,145,728 k, then 3,072 m, then 3 g, so the answer is "3g".
    uint64_t value = iSize / 1024;
    for (const char* unit : {"k", "m", "g"}) {
        if (value < 1024)
            return std::to_string(value) + unit;
        value /= 1024;
    }
    // Past gibibytes the value is not divided again: 2 PiB comes out as "2048t".
    return std::to_string(value) + "t";
}

void ZipCallBack(const std::string& sOutput) {
    // Each chunk of zip output passes the cZipRunning step hold before the progress is written.
    TStepHold::At(TStepHold::cZipRunning);
    std::this_thread::sleep_for(std::chrono::milliseconds(cCallBackPauseMs));
    // The dots are halved with integer division: 101 dots give a progress of 50.
    const auto dots = std::count(sOutput.begin(), sOutput.end(), '.');
    TAppDB::updateCurrentJobProgress(static_cast<int>(dots / 2));
}
