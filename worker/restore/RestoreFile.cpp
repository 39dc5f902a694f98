#include "worker/restore/RestoreFile.h"

#include "copy/HashingCopy.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "log/LogWriter.h"
#include "util/FileSystem.h"
#include "util/NoFollow.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/restore/RestoredVmx.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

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

TStepResult RestoreFile(const TjobWorker& job, const TArchiveFolder& archive, const TRestoreFolder& folder,
                        const TBackupArchiveDetailRecord& row, const TFileIoSeam* pSeam) {
    const std::string& fileName = row.FileName;
    const std::string stored = StoredFileName(fileName);
    if (stored.empty()) {
        const std::string shown = StripLineBreaks(fileName);
        WriteSysLogLine("Error - unsafe file name " + InQuotes(shown) + " is not restored.");
        Activity(job, bsFailed, shown + " is not a plain file name and is not restored.");
        return srFailed;
    }
    const std::string source = archive.Path() + stored;
    // A link, at its own name or in place of the snapshot sub-folder, is not followed, and nothing but a
    // regular file is read (a pipe would block the worker).
    struct stat sourceStat {};
    const TFileDescriptor input = archive.OpenRegularFile(stored, sourceStat);
    if (!input.IsOpen()) {
        if (archive.Kind(stored) == ekMissing) {
            WriteSysLogLine("Error - file not found " + source);
            Activity(job, bsFailed, fileName + " backup source file not found.");
        } else {
            WriteSysLogLine("Error - not a regular file " + source);
            Activity(job, bsFailed, fileName + " backup source is not a regular file.");
        }
        return srFailed;
    }
    WriteSysLogLine("Restoring file: " + source);
    TAppDB::UpdateBackupArchiveProcessingFile(job.ArchiveID, fileName,
                                              static_cast<uint64_t>(sourceStat.st_size), false);
    // Snapshot files land at the top of the bundle; the configuration file under its ".vmx" name.
    const std::string name = ExtractFileName(fileName);
    const std::string restored = folder.Path() + "/" + name;
    TStepResult result = srDone;
    struct stat existing {};
    // Read and write: the copy is read back right behind the writer.
    TFileDescriptor output = OpenNoFollowAt(folder.Descriptor(), name, O_RDWR | O_CREAT, existing, 0600);
    TCopyOutcome copy;
    // The archive's bytes are digested as they are read and the copy as it is read back.
    if (output.IsOpen())
        copy =
            CopyOpenFileWithDigest(input.Get(), sourceStat, std::move(output), restored, pSeam, ccReadBack);
    else
        copy.sError = std::string("cannot create ") + restored + ": " + std::strerror(errno);
    if (!copy.bOK) {
        WriteSysLogLine("Error - unable to restore " + source + ": " + copy.sError);
        Activity(job, bsFailed, fileName + " could not be copied.");
        result = srFailed;
    }
    TAppDB::IncrementBackupArchiveProcessedSize(job.ArchiveID);
    // Looked at through the folder's descriptor as the copy now lies there.
    struct stat st {};
    const TFileDescriptor written = OpenNoFollowAt(folder.Descriptor(), name, O_RDONLY, st);
    if (!written.IsOpen() || !S_ISREG(st.st_mode)) {
        WriteSysLogLine("Error: restored file does not exist " + fileName);
        Activity(job, bsFailed, fileName + " restored file does not exist.");
        return srFailed;
    }
    if (static_cast<uint64_t>(st.st_size) != row.FileSize) {
        Activity(job, bsFailed, fileName + " file size differs from original.");
        result = srFailed;
    }
    if (row.Hash.empty()) {
        // A file row gets its digest only once its copy was whole: without one, nothing vouches for it.
        WriteSysLogLine("Error: no md5 sum was recorded for " + fileName + ", it is not verified.");
        Activity(job, bsFailed, fileName + " not verified.");
        result = srFailed;
    } else {
        // Both the archived file as it was read and the copy as it was written must be the file saved.
        WriteSysLogLine("md5 hash " + copy.sWrittenDigest);
        if (copy.sDigest != row.Hash || copy.sWrittenDigest != row.Hash) {
            WriteSysLogLine("md5 sum mismatch " + fileName + " " + InQuotes(row.Hash) + " <> " +
                            InQuotes(copy.sWrittenDigest));
            if (copy.sDigest != copy.sWrittenDigest)
                WriteSysLogLine("md5 sum of the archived file as read " + InQuotes(copy.sDigest));
            Activity(job, bsFailed, fileName + " md5 sum failed comparison.");
            result = srFailed;
        }
    }
    // The size and the digest were taken before the name changes the file.
    if (IsConfigurationFile(fileName))
        restoreChangeVMName(restored, folder.Suffix());
    if (result == srDone)
        Activity(job, bsSuccess, fileName);
    return result;
}
