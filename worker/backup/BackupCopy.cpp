#include "worker/backup/BackupCopy.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/NoFollow.h"
#include "util/StringUtil.h"
#include "worker/backup/BackupFileTools.h"

#include <filesystem>
#include <functional>

namespace {

const char* const cSnapshotFolder = "backupSnapshot/";

using TFileFilter = std::function<bool(const std::string& sPath)>;

bool AllFiles(const std::string&) {
    return true;
}

// The pattern of the four copy loops: the machine's folder, then each wanted file in list order until one
// fails.
TStepResult CopyFileList(const TjobWorker& job, const TVMFileList& files, bool bSnapshot,
                         const TFileFilter& wanted, const TFileIoSeam* pSeam) {
    std::string folder = ExtractFilePath(job.sVmx);
    if (folder.empty()) {
        TAppDB::WriteLog(job.sVmx, bpBackup, bsFailed, llDetail, job.sVmx);
        WriteSysLogLine("The vmx file has no path" + job.sVmx);
        return srFailed;
    }
    folder = IncludeTrailingPathDelimiter(folder);
    for (const std::string& name : files) {
        if (!wanted(folder + name))
            continue;
        if (BackupFile(job, folder, name, bSnapshot, pSeam) == srFailed)
            return srFailed;
    }
    return srDone;
}

TStepResult FileFailed(const TjobWorker& job, const std::string& sText) {
    TAppDB::WriteLog(job.sVmx, bpBackup, bsFailed, llDetail, sText);
    return srFailed;
}

} // namespace

TStepResult BackupFile(const TjobWorker& job, const std::string& sSourceFolder, const std::string& sFileName,
                       bool bSnapshot, const TFileIoSeam* pSeam) {
    const std::string source = sSourceFolder + sFileName;
    std::string destinationFolder = IncludeTrailingPathDelimiter(job.sTarget);
    // Looked at without following a link: only a regular file of the bundle is copied.
    switch (EntryKind(source)) {
    case ekMissing:
        WriteSysLogLine("File not found: " + source);
        return FileFailed(job, sFileName);
    case ekFolder:
    case ekOther:
        WriteSysLogLine("Error: " + source + " is not a regular file and is not copied.");
        return FileFailed(job, sFileName + " is not a regular file.");
    case ekRegularFile:
        break;
    }
    WriteSysLogLine("Backup file: " + source);
    const uint64_t size = static_cast<uint64_t>(getFileSize(source));
    const int line = TAppDB::UpdateBackupArchiveProcessingFile(job.ArchiveID, sFileName, size, true);
    std::string rowName = sFileName;
    if (bSnapshot) {
        destinationFolder += cSnapshotFolder;
        rowName = cSnapshotFolder + sFileName;
    }
    // The row comes before the first byte, so whatever ends the job, every file it wrote has a row (and a
    // delete finds it); its digest comes only with a whole copy, so a restore never takes a part as good.
    TAppDB::AddFileToArchiveDetails(job.ArchiveID, line, rowName, size, "");
    // A configuration file is written under its stored ".tvx" name at once: a copy renamed afterwards
    // could be left under a name that no row stands for.
    const bool configuration = LowerCase(ExtractFileExt(sFileName)) == ".vmx";
    const std::string destination =
        destinationFolder + (configuration ? TAppDB::ShortTvxFromVmx(sFileName) : sFileName);
    const TDateTime t0 = Now();
    const TCopyOutcome copy = CopyFileWithDigest(source, destination, pSeam);
    const TDateTime t1 = Now();
    if (!copy.bOK)
        WriteSysLogLine("Error: unable to copy " + source + ": " + copy.sError);
    // One pass reads, hashes and writes, so both spans are that of the copy.
    const std::string span = humanReadableTimeSpan(t1, t0);
    WriteSysLogLine("Copied " + humanReadableFileSize(copy.iBytes) + " in " + span +
                    ". Calculated MD5 hash in " + span);
    TAppDB::IncrementBackupArchiveProcessedSize(job.ArchiveID);
    if (!copy.bOK)
        return FileFailed(job, sFileName);
    if (static_cast<uint64_t>(getFileSize(destination)) != copy.iBytes) {
        WriteSysLogLine("Error: copied file is not the correct size. Perhaps disk is full?");
        return FileFailed(job, sFileName);
    }
    // A shut-down machine's files stand still; one that changed while it was read gives a copy that may
    // match neither its old nor its new contents. A running machine's own logs keep changing and are taken
    // as read.
    if (copy.bSourceChanged && !job.bHotBackup) {
        WriteSysLogLine("Error: " + source + " changed while it was copied.");
        return FileFailed(job, sFileName + " changed while it was copied.");
    }
    TAppDB::UpdateArchiveDetailsDigest(job.ArchiveID, line, copy.iBytes, copy.sDigest);
    TAppDB::WriteLog(job.sVmx, bpBackup, bsSuccess, llDetail, sFileName);
    return srDone;
}

TStepResult BackupShutdownVM(const TjobWorker& job, const TVMFileList& files, const TFileIoSeam* pSeam) {
    TAppDB::WriteLog(job.sVmx, bpStart, bsSuccess, llDetail, "backup shut down VM");
    return CopyFileList(job, files, false, AllFiles, pSeam);
}

TStepResult BackupConfig(const TjobWorker& job, const TVMFileList& files, const TFileIoSeam* pSeam) {
    return CopyFileList(job, files, false, IsPreBackupFile, pSeam);
}

TStepResult BackupRunningVM(const TjobWorker& job, const TVMFileList& files, const TFileIoSeam* pSeam) {
    TAppDB::WriteLog(job.sVmx, bpStart, bsSuccess, llDetail, "Backup running VM");
    const auto onDiskOnly = [](const std::string& sPath) {
        return !IsPreBackupFile(sPath) && !IsMemoryBackedFile(sPath);
    };
    return CopyFileList(job, files, false, onDiskOnly, pSeam);
}

TStepResult BackupVMSnapshotFiles(const TjobWorker& job, const TVMFileList& snapshotFiles,
                                  const TFileIoSeam* pSeam) {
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
    return CopyFileList(job, snapshotFiles, true, AllFiles, pSeam);
}
