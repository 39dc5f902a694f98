#include "worker/backup/BackupCopy.h"

#include "copy/CopyThread.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/DbTransaction.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/NoFollow.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/backup/BackupFileTools.h"
#include "worker/backup/FilesAtOnce.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

const char* const cSnapshotFolder = "backupSnapshot/";

using TFileFilter = std::function<bool(const std::string& sPath)>;

bool AllFiles(const std::string&) {
    return true;
}

TStepResult FileFailed(const TjobWorker& job, const std::string& sText) {
    TAppDB::WriteLog(job.sVmx, bpBackup, bsFailed, llDetail, sText);
    return srFailed;
}

// Looked at without following a link: only a regular file of the bundle is copied, and only under a name
// that the archive can hold. Empty when it may be copied, else the failure's log line and activity text.
std::pair<std::string, std::string> SourceRefusal(const std::string& sSource, const std::string& sFileName) {
    if (StoredFileName(sFileName).empty()) {
        const std::string name = StripLineBreaks(sFileName);
        return {"Error: the file name \"" + name + "\" is not a plain name and is not copied.",
                name + " is not a plain name."};
    }
    switch (EntryKind(sSource)) {
    case ekMissing:
        return {"File not found: " + sSource, sFileName};
    case ekFolder:
    case ekOther:
        return {"Error: " + sSource + " is not a regular file and is not copied.",
                sFileName + " is not a regular file."};
    case ekRegularFile:
        break;
    }
    return {};
}

// One file on its way through the copy: started in list order, copied on a thread of its own, recorded in
// list order.
struct TFileCopy {
    std::string sFileName, sSource, sDestination;
    uint64_t iSize = 0;
    int iLine = 0;
    TCopyOutcome copy{};
    TDateTime t0{}, t1{};
    uint64_t iCopySize = 0; // the copy's size on the disk once it is written
    std::thread worker;

    ~TFileCopy() {
        if (worker.joinable())
            worker.join();
    }
};

using TInFlight = std::deque<std::unique_ptr<TFileCopy>>;

// The row comes before the first byte, so whatever ends the job, every file it wrote has a row (and a
// delete finds it); its digest comes only with a whole copy, so a restore never takes a part as good.
std::unique_ptr<TFileCopy> StartFile(const TjobWorker& job, const std::string& sSourceFolder,
                                     const std::string& sFileName, bool bSnapshot, const TInFlight& inFlight,
                                     const TFileIoSeam* pSeam) {
    auto file = std::make_unique<TFileCopy>();
    file->sFileName = sFileName;
    file->sSource = sSourceFolder + sFileName;
    file->iSize = static_cast<uint64_t>(getFileSize(file->sSource));
    const std::string rowName = bSnapshot ? cSnapshotFolder + sFileName : sFileName;
    // A configuration file is written under its stored ".tvx" name at once: a copy renamed afterwards
    // could be left under a name that no row stands for.
    file->sDestination = IncludeTrailingPathDelimiter(job.sTarget) + StoredFileName(rowName);
    // The processing file is the first in list order that is still copying.
    const TFileCopy& first = inFlight.empty() ? *file : *inFlight.front();
    TDbTransaction before(TAppDB::Connection(), TDbTransaction::tkWrite);
    file->iLine =
        TAppDB::UpdateBackupArchiveProcessingFile(job.ArchiveID, first.sFileName, first.iSize, true);
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, file->iLine, rowName, file->iSize, "");
    before.Commit();
    TFileCopy* f = file.get();
    f->t0 = Now();
    f->worker = StartCopyThread(
        [f, pSeam] {
            f->copy = CopyFileWithDigest(f->sSource, f->sDestination, pSeam);
            f->t1 = Now();
            f->iCopySize = static_cast<uint64_t>(getFileSize(f->sDestination));
        },
        [f](const std::string& sError) {
            f->copy = TCopyOutcome{};
            f->copy.sError = sError;
            f->t1 = Now();
        });
    return file;
}

TStepResult CheckCopy(const TjobWorker& job, const TFileCopy& file) {
    const TCopyOutcome& copy = file.copy;
    if (!copy.bOK)
        return FileFailed(job, file.sFileName);
    if (file.iCopySize != copy.iBytes) {
        WriteSysLogLine("Error: copied file is not the correct size. Perhaps disk is full?");
        return FileFailed(job, file.sFileName);
    }
    // A shut-down machine's files stand still; one that changed while it was read gives a copy that may
    // match neither its old nor its new contents. A running machine's own logs keep changing and are taken
    // as read.
    if (copy.bSourceChanged && !job.bHotBackup) {
        WriteSysLogLine("Error: " + file.sSource + " changed while it was copied.");
        return FileFailed(job, file.sFileName + " changed while it was copied.");
    }
    TAppDB::UpdateArchiveDetailsDigest(job.ArchiveID, file.iLine, copy.iBytes, copy.sDigest);
    TAppDB::WriteLog(job.sVmx, bpBackup, bsSuccess, llDetail, file.sFileName);
    return srDone;
}

// Waits for the first file in flight and records it: its log lines together, then what it leaves in the
// database in one write.
TStepResult FinishFirst(const TjobWorker& job, TInFlight& inFlight) {
    const std::unique_ptr<TFileCopy> file = std::move(inFlight.front());
    inFlight.pop_front();
    file->worker.join();
    const TCopyOutcome& copy = file->copy;
    WriteSysLogLine("Backup file: " + file->sSource);
    if (!copy.bOK)
        WriteSysLogLine("Error: unable to copy " + file->sSource + ": " + copy.sError);
    // One pass reads, hashes and writes, so both spans are that of the copy.
    const std::string span = humanReadableTimeSpan(file->t1, file->t0);
    WriteSysLogLine("Copied " + humanReadableFileSize(copy.iBytes) + " in " + span +
                    ". Calculated MD5 hash in " + span);
    TDbTransaction after(TAppDB::Connection(), TDbTransaction::tkWrite);
    const TFileCopy* next = inFlight.empty() ? nullptr : inFlight.front().get();
    TAppDB::AddToBackupArchiveProcessedSize(job.ArchiveID, file->iSize, next ? next->sFileName : "",
                                            next ? next->iSize : 0);
    const TStepResult result = CheckCopy(job, *file);
    after.Commit();
    return result;
}

// The pattern of the four copy loops: the machine's folder, then each wanted file in list order, up to
// the chosen number at once, until one fails.
TStepResult CopyFileList(const TjobWorker& job, const TVMFileList& files, bool bSnapshot,
                         const TFileFilter& wanted, const TCopySetup& setup) {
    std::string folder = ExtractFilePath(job.sVmx);
    if (folder.empty()) {
        TAppDB::WriteLog(job.sVmx, bpBackup, bsFailed, llDetail, job.sVmx);
        WriteSysLogLine("The vmx file has no path" + job.sVmx);
        return srFailed;
    }
    folder = IncludeTrailingPathDelimiter(folder);
    const size_t atOnce =
        static_cast<size_t>(setup.iFilesAtOnce > 0 ? setup.iFilesAtOnce : FilesAtOnceFor(job.sTarget));
    TInFlight inFlight;
    bool failed = false;
    const auto finishDownTo = [&](size_t iLeft) {
        while (inFlight.size() > iLeft)
            failed = FinishFirst(job, inFlight) == srFailed || failed;
    };
    for (const std::string& name : files) {
        if (!wanted(folder + name))
            continue;
        const auto [line, text] = SourceRefusal(folder + name, name);
        finishDownTo(line.empty() ? atOnce - 1 : 0);
        if (failed)
            break;
        if (!line.empty()) {
            WriteSysLogLine(line);
            return FileFailed(job, text);
        }
        inFlight.push_back(StartFile(job, folder, name, bSnapshot, inFlight, setup.pSeam));
    }
    finishDownTo(0);
    return failed ? srFailed : srDone;
}

} // namespace

TStepResult BackupShutdownVM(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup) {
    TAppDB::WriteLog(job.sVmx, bpStart, bsSuccess, llDetail, "backup shut down VM");
    return CopyFileList(job, files, false, AllFiles, setup);
}

TStepResult BackupConfig(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup) {
    return CopyFileList(job, files, false, IsPreBackupFile, setup);
}

TStepResult BackupRunningVM(const TjobWorker& job, const TVMFileList& files, const TCopySetup& setup) {
    TAppDB::WriteLog(job.sVmx, bpStart, bsSuccess, llDetail, "Backup running VM");
    const auto onDiskOnly = [](const std::string& sPath) {
        return !IsPreBackupFile(sPath) && !IsMemoryBackedFile(sPath);
    };
    return CopyFileList(job, files, false, onDiskOnly, setup);
}

TStepResult BackupVMSnapshotFiles(const TjobWorker& job, const TVMFileList& snapshotFiles,
                                  const TCopySetup& setup) {
    TAppDB::WriteLog(job.sVmx, bpBackup, bsSuccess, llDetail, "Backup snapshot data");
    const std::string snapDir = IncludeTrailingPathDelimiter(job.sTarget) + cSnapshotFolder;
    std::error_code ec;
    // Named without its final "/", so that a link in its place is removed and never followed.
    std::filesystem::remove_all(snapDir.substr(0, snapDir.size() - 1), ec);
    std::filesystem::create_directories(snapDir, ec);
    if (!DirectoryExists(snapDir)) {
        TAppDB::WriteLog(job.sVmx, bpBackup, bsFailed, llDetail, job.sVmx);
        WriteSysLogLine("Unable to create the snapshot folder " + snapDir);
        return srFailed;
    }
    return CopyFileList(job, snapshotFiles, true, AllFiles, setup);
}
