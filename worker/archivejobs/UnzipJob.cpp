/*
 * Unpacks a compressed archive back into its folder. ProcessUnzipJob hands DecompressArchive to
 * RunArchiveJob. DecompressArchive checks the folder, the rows and any job leftovers before it
 * extracts anything. ExtractMembers lists the zip and calls UnZipFile for "job.metadata" and for
 * each file row. Once every member is out, the row first stops saying compressed while still
 * naming the zip, then the zip is removed, and then the name is cleared, with a TStepHold mark
 * after extraction and after removal.
 */
#include "worker/archivejobs/UnzipJob.h"

#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "shell/ToolWrappers.h"
#include "shell/ZipListing.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveLeftovers.h"
#include "worker/archivejobs/ArchiveJobRun.h"
#include "worker/jobrecord/StepHold.h"

namespace {

const char* const cJobMetaData = "job.metadata";

// Answers whether the zip is in the folder; when it is not, the miss goes to both the system log
// and the job's log.
bool ZipFileFound(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName) {
    if (FileExists(sFolder + sZipName))
        return true;
    WriteSysLogLine("Error - file not found " + sFolder + sZipName);
    TAppDB::WriteLog(job.sVmx, bpDecompressing, bsFailed, llDetail,
                     sZipName + " backup source file not found.");
    return false;
}

// Extracts every member that the file rows name and "job.metadata" when the zip holds it (an archive of a
// failed backup has none); a member that fails does not keep the others in the zip, and fails the whole.
TStepResult ExtractMembers(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName,
                           const TBackupArchiveDetailList& lines) {
    // An empty optional means the zip could not be listed at all, which fails the step before any
    // member is touched.
    const std::optional<TZipListing> listing = ListZipMembers(sFolder, sZipName);
    if (!listing) {
        WriteSysLogLine("Error: unable to list the compressed file " + sFolder + sZipName);
        TAppDB::WriteLog(job.sVmx, bpDecompressing, bsFailed, llDetail, sZipName + " cannot be listed.");
        return srFailed;
    }
    // A link could send what is extracted after it anywhere: one member of another kind than a file or a
    // folder, and nothing is extracted.
    if (!listing->others.empty()) {
        const std::string member = StripLineBreaks(listing->others.front());
        WriteSysLogLine("Error: " + sZipName + " holds " + member +
                        ", which is neither a file nor a folder; nothing is extracted.");
        TAppDB::WriteLog(job.sVmx, bpDecompressing, bsFailed, llDetail,
                         sZipName + " holds " + member + ", which is neither a file nor a folder.");
        return srFailed;
    }
    // A zip without "job.metadata" is not a failure: result stays srDone and only the file rows
    // decide it.
    TStepResult result = srDone;
    if (listing->files.contains(cJobMetaData))
        result = UnZipFile(job, sFolder, sZipName, 0, cJobMetaData);
    else
        WriteSysLogLine(std::string(cJobMetaData) + " is not in " + sZipName +
                        ", the one in the folder stays.");
    for (const TBackupArchiveDetailRecord& line : lines)
        result = UnZipFile(job, sFolder, sZipName, line.FileSize, line.FileName) | result;
    return result;
}

// Unpacks the archive. The zip goes only once every member is out, and the row says plain before it goes,
// naming it until it is gone, so that the row tells what is on the disk whenever the job is cut short.
TStepResult DecompressArchive(const TjobWorker& job, const TBackupArchiveRecord& archive,
                              const TBackupArchiveDetailList& lines) {
    const std::string zipName = archive.ZipFileName;
    // The job is marked current, its running totals are zeroed and the row set to processing
    // before any check, so even a refused archive shows this run.
    TAppDB::updateCurrentJob(true, archive.ID, job.sVmx, job.JobType);
    TAppDB::BackupArchiveZeroRunningTotals(job.ArchiveID);
    TAppDB::UpdateBackupArchive(job.ArchiveID, bsProcessing, job.dtStart, "Starting decompress job");
    const TArchiveFolder held(archive.TargetPath);
    const std::string& folder = held.Path();
    // A non-empty answer from RemoveJobLeftovers means something left by an earlier run stayed
    // behind, and nothing is extracted over it.
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(held, lines) ||
        !RemoveJobLeftovers(held, archive, lines).empty())
        return srFailed;
    // This covers a run cut short after the zip was deleted but before the row was cleared: the
    // zip is missing yet every file is present, so only the row is cleared and the step succeeds.
    if (archive.bCompressed && IsPlainFileName(zipName) && held.Kind(zipName) == ekMissing &&
        EveryFileIsThere(held, lines)) {
        WriteSysLogLine(zipName + " is gone and every file of archive " + std::to_string(archive.ID) +
                        " is out of it already.");
        TAppDB::updateBackupArchiveCompressState(archive.ID, "", false, 0);
        return srDone;
    }
    if (!ZipFileFound(job, folder, zipName) || !ZipFileNameIsSafe(zipName, archive.ID) ||
        ExtractMembers(job, folder, zipName, lines) == srFailed)
        return srFailed;
    TStepHold::At(TStepHold::cUnzipped);
    // From here the row says plain but still names the zip, so a run cut short here leaves a row
    // that matches the extracted files beside a zip still on the disk.
    TAppDB::updateBackupArchiveCompressState(archive.ID, zipName, false, 0);
    // A zip that cannot be deleted still counts as done: the files are out, and the row keeps
    // naming the zip that remains.
    if (!held.Remove(zipName)) {
        WriteSysLogLine("Error: Unable to delete compressed file " + folder + zipName);
        return srDone;
    }
    TStepHold::At(TStepHold::cZipRemoved);
    TAppDB::updateBackupArchiveCompressState(archive.ID, "", false, 0);
    return srDone;
}

} // namespace

TStepResult UnZipFile(const TjobWorker& job, const std::string& sFolder, const std::string& sZipName,
                      uint64_t iSize, const std::string& sMember) {
    // An empty stored name marks a member name that is not a plain name; unzip is never run for
    // it.
    const std::string member = StoredFileName(sMember);
    if (member.empty()) {
        WriteSysLogLine("Error: the member name \"" + StripLineBreaks(sMember) + "\" is not a plain name.");
        return srFailed;
    }
    if (!ZipFileFound(job, sFolder, sZipName))
        return srFailed;
    WriteSysLogLine("UnZipping file: " + member);
    TAppDB::UpdateBackupArchiveProcessingFile(job.ArchiveID, member, iSize, false);
    // unzip's "-o" overwrites an existing file of the member's name without asking.
    const int status = runUnZip(member, sZipName, sFolder, {"-o"});
    // The processed size grows after every attempt, whether it succeeded or not.
    TAppDB::IncrementBackupArchiveProcessedSize(job.ArchiveID);
    // The file's presence is checked before the exit status, so a missing file is reported as
    // missing even when unzip also failed.
    if (!FileExists(sFolder + member)) {
        WriteSysLogLine("Error: file to decompress does not exist " + member);
        TAppDB::WriteLog(job.sVmx, bpDecompressing, bsFailed, llDetail,
                         member + " unzipped file does not exist.");
        return srFailed;
    }
    if (status != 0) {
        TAppDB::WriteLog(job.sVmx, bpDecompressing, bsFailed, llDetail, member + " unzip failed.");
        return srFailed;
    }
    TAppDB::WriteLog(job.sVmx, bpDecompressing, bsSuccess, llDetail, member);
    return srDone;
}

// A run that succeeds leaves the row as bsDecompressed with "Decompressed"; a failure leaves
// bsFailed with "Decompress failed".
void ProcessUnzipJob(const TjobWorker& job) {
    RunArchiveJob(job,
                  [&job](const TBackupArchiveRecord& archive, const TBackupArchiveDetailList& lines) {
                      return DecompressArchive(job, archive, lines);
                  },
                  {bsDecompressed, "Decompressed"}, {bsFailed, "Decompress failed"});
}
