#include "worker/restore/RestoreFile.h"

#include "copy/HashingCopy.h"
#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/common/ArchiveFiles.h"
#include "worker/restore/RestoredVmx.h"

#include <cstdint>
#include <sys/stat.h>

namespace {

enum TEntryKind { ekMissing, ekRegularFile, ekOther };

TEntryKind EntryKind(const std::string& sPath) {
    struct stat st {};
    if (::lstat(sPath.c_str(), &st) != 0)
        return ekMissing;
    return S_ISREG(st.st_mode) ? ekRegularFile : ekOther;
}

// The archived file as it lies on the backup disk: a link, at its own name or in place of the snapshot
// sub-folder, is not followed, and nothing but a regular file is read (a pipe would block the worker).
TEntryKind ArchivedFileKind(const std::string& sArchiveFolder, const std::string& sStoredName) {
    const auto slash = sStoredName.find('/');
    if (slash != std::string::npos) {
        struct stat st {};
        const std::string sub = sArchiveFolder + sStoredName.substr(0, slash);
        if (::lstat(sub.c_str(), &st) != 0)
            return ekMissing;
        if (!S_ISDIR(st.st_mode))
            return ekOther;
    }
    return EntryKind(sArchiveFolder + sStoredName);
}

bool IsConfigurationFile(const std::string& sFileName) {
    return LowerCase(ExtractFileExt(sFileName)) == ".vmx";
}

void Activity(const TjobWorker& job, TBackupStatus eStatus, const std::string& sText) {
    TAppDB::WriteLog(job.sVmx, bpRestore, eStatus, llDetail, sText);
}

std::string InQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

} // namespace

TStepResult RestoreFile(const TjobWorker& job, const std::string& sArchiveFolder,
                        const std::string& sRestoreFolder, const TBackupArchiveDetailRecord& row,
                        const std::string& sRestoreSuffix) {
    const std::string& fileName = row.FileName;
    const std::string stored = StoredFileName(fileName);
    if (stored.empty()) {
        const std::string shown = StripLineBreaks(fileName);
        WriteSysLogLine("Error - unsafe file name " + InQuotes(shown) + " is not restored.");
        Activity(job, bsFailed, shown + " is not a plain file name and is not restored.");
        return srFailed;
    }
    const std::string source = sArchiveFolder + stored;
    switch (ArchivedFileKind(sArchiveFolder, stored)) {
    case ekMissing:
        WriteSysLogLine("Error - file not found " + source);
        Activity(job, bsFailed, fileName + " backup source file not found.");
        return srFailed;
    case ekOther:
        WriteSysLogLine("Error - not a regular file " + source);
        Activity(job, bsFailed, fileName + " backup source is not a regular file.");
        return srFailed;
    case ekRegularFile:
        break;
    }
    WriteSysLogLine("Restoring file: " + source);
    TAppDB::UpdateBackupArchiveProcessingFile(job.ArchiveID, fileName,
                                              static_cast<uint64_t>(getFileSize(source)), false);
    // Snapshot files land at the top of the bundle; the configuration file under its ".vmx" name.
    const std::string restored = sRestoreFolder + ExtractFileName(fileName);
    TStepResult result = srDone;
    const TCopyOutcome copy = CopyFileWithDigest(source, restored);
    if (!copy.bOK) {
        WriteSysLogLine("Error - unable to restore " + source + ": " + copy.sError);
        Activity(job, bsFailed, fileName + " could not be copied.");
        result = srFailed;
    }
    TAppDB::IncrementBackupArchiveProcessedSize(job.ArchiveID);
    if (EntryKind(restored) != ekRegularFile) {
        WriteSysLogLine("Error: restored file does not exist " + fileName);
        Activity(job, bsFailed, fileName + " restored file does not exist.");
        return srFailed;
    }
    if (static_cast<uint64_t>(getFileSize(restored)) != row.FileSize) {
        Activity(job, bsFailed, fileName + " file size differs from original.");
        result = srFailed;
    }
    if (!row.Hash.empty()) {
        // Read back from the copy as it now lies on the disk, not taken from the bytes the copy wrote.
        const std::string digest = Md5OfFile(restored);
        WriteSysLogLine("md5 hash " + digest);
        if (digest != row.Hash) {
            WriteSysLogLine("md5 sum mismatch " + fileName + " " + InQuotes(row.Hash) + " <> " +
                            InQuotes(digest));
            Activity(job, bsFailed, fileName + " md5 sum failed comparison.");
            result = srFailed;
        }
    }
    // The size and the digest were taken before the name changes the file.
    if (IsConfigurationFile(fileName))
        restoreChangeVMName(restored, sRestoreSuffix);
    if (result == srDone)
        Activity(job, bsSuccess, fileName);
    return result;
}
